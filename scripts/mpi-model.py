#!/usr/bin/env python3
"""The time model of docs/distributed.md, with the constants measured there.

Prints, as Markdown tables:
  - the model of the fused slab path within one node (256^3 and 512^3 on
    2, 4 and 8 processes), to set beside the measurements;
  - the cluster predictions (1024^3, 2048^3, 4096^3 on 64, 512 and 4096
    nodes, slabs and pencils), and where pencils overtake slabs.

Options override the constants: --c, --s, --bcopy, --link, --alpha-lo,
--alpha-hi (seconds, GB/s, microseconds as named below).
"""
import argparse
import math

# Measured on this machine (docs/distributed.md says how; the memory rates
# with bench/mpi/node_rates.cpp).
C_CACHE = 2.3e-10  # s per N log2 N: the fused path's transforms in the caches, one core
B_MEM = {1: 21.2e9, 2: 37.2e9, 4: 63.7e9, 8: 87.6e9}  # bytes/s read + written, P streaming copies at once
UNITS = {"transposed": 4, "natural": 6}  # passes of 16 N bytes over memory, fused slab path


def model_within_node(n, p, output, c_cache):
    N = n**3
    local = c_cache * N * math.log2(N) / p
    memory = UNITS[output] * 16 * N / B_MEM[p]
    return local, memory


def exchange(V, g, alpha, B, bcopy):
    """One all-to-all over g processes of V bytes each: latency, link, copy."""
    return (g - 1) * alpha, V * (1 - 1 / g) / B, V / bcopy


def pencil_grid(P):
    q0 = 2 ** (int(math.log2(P)) // 2)
    return q0, P // q0


def cluster(n, P, kind, a):
    N = n**3
    V = 16 * N / P
    local = a.c * N * math.log2(N) / (P * a.s)
    groups = [P] if kind == "slab" else list(pencil_grid(P))
    lat = [0.0, 0.0]
    link = copies = 0.0
    for g in groups:  # transposed output: one exchange per group; natural: two
        for k, alpha in enumerate((a.alpha_lo * 1e-6, a.alpha_hi * 1e-6)):
            lat[k] += exchange(V, g, alpha, a.link * 1e9, a.bcopy * 1e9)[0]
        _, l, cp = exchange(V, g, 0, a.link * 1e9, a.bcopy * 1e9)
        link += l
        copies += cp
    nat = [local + 2 * (link + copies + x) for x in lat]
    tra = [local + link + copies + x for x in lat]
    msg = V / max(groups)  # bytes per message of the widest exchange
    return dict(local=local, link=2 * link, lat=[2 * x for x in lat], copies=2 * copies, nat=nat, tra=tra,
                msg=msg, mem=3 * V, groups=groups)


def ms(x):
    return f"{1e3 * x:.3g}" if x < 0.1 else f"{1e3 * x:.0f}"


def span(lo, hi):
    a, b = ms(lo), ms(hi)
    return a if a == b else f"{a}-{b}"


def size(b):
    for unit, f in (("GiB", 2**30), ("MiB", 2**20), ("KiB", 2**10)):
        if b >= f:
            return f"{b / f:.3g} {unit}"
    return f"{b:.0f} B"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--c", type=float, default=3.8e-10, help="s per N log2 N, one core (one-process 3-D plan)")
    ap.add_argument("--s", type=float, default=16, help="cores' worth of the threads of a node")
    ap.add_argument("--bcopy", type=float, default=8.1, help="GB/s of the single-threaded pack or unpack")
    ap.add_argument("--link", type=float, default=12.5, help="GB/s per node on the network (100 Gb/s)")
    ap.add_argument("--alpha-lo", type=float, default=1.0, help="us per message, low")
    ap.add_argument("--alpha-hi", type=float, default=2.0, help="us per message, high")
    ap.add_argument("--c-cache", type=float, default=C_CACHE, help="s per N log2 N of the fused path's transforms")
    a = ap.parse_args()

    print("Fused slab path within one node: local = c_cache N log2 N / P, memory = U 16 N / B_mem(P)\n")
    print("| n^3 | output | P | model local ms | model memory ms | model ms |")
    print("| --- | --- | --- | --- | --- | --- |")
    for n in (256, 512):
        for output in ("natural", "transposed"):
            for p in (2, 4, 8):
                local, memory = model_within_node(n, p, output, a.c_cache)
                print(f"| {n} | {output} | {p} | {ms(local)} | {ms(memory)} | {ms(local + memory)} |")

    print(f"\nCluster: c = {a.c:g} s, s = {a.s:g}, B = {a.link:g} GB/s, alpha = {a.alpha_lo:g}-{a.alpha_hi:g} us, "
          f"B_copy = {a.bcopy:g} GB/s; natural output (transposed in brackets)\n")
    print("| n^3 | nodes | decomposition | local ms | link ms | latency ms | copies ms | total ms | local share "
          "| message | memory per node |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |")
    for n in (1024, 2048, 4096):
        for P in (64, 512, 4096):
            for kind in ("slab", "pencil"):
                if kind == "slab" and P > n:
                    print(f"| {n} | {P} | slab | — | — | — | — | impossible: P > n | | | |")
                    continue
                r = cluster(n, P, kind, a)
                name = "slab" if kind == "slab" else "pencil {}x{}".format(*r["groups"])
                lo, hi = 100 * r["local"] / r["nat"][1], 100 * r["local"] / r["nat"][0]
                share = f"{lo:.0f}%" if round(lo) == round(hi) else f"{lo:.0f}-{hi:.0f}%"
                print(f"| {n} | {P} | {name} | {ms(r['local'])} | {ms(r['link'])} | {span(*r['lat'])} "
                      f"| {ms(r['copies'])} | {span(*r['nat'])} ({span(*r['tra'])}) | {share} "
                      f"| {size(r['msg'])} | {size(r['mem'])} |")

    print("\nWhere pencils overtake slabs (natural output, powers of two; slabs need P <= n):\n")
    print("| n^3 | alpha us | first P where pencils are faster |")
    print("| --- | --- | --- |")
    for n in (1024, 2048, 4096):
        for k, alpha in enumerate((a.alpha_lo, a.alpha_hi)):
            first = None
            P = 4
            while P <= n:
                s, p = cluster(n, P, "slab", a), cluster(n, P, "pencil", a)
                if p["nat"][k] < s["nat"][k]:
                    first = P
                    break
                P *= 2
            print(f"| {n} | {alpha:g} | {first if first else f'none up to P = n = {n}'} |")


if __name__ == "__main__":
    main()
