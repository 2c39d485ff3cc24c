"""numpy.fft and scipy.fft for the benchmark report, timed here with the
report's protocol: the report sends one request a line on standard input
and reads one reply a line.

    prepare <id> <numpy|scipy> <c|r> <shape e.g. 64x64> <howmany>  -> ok | skip <reason>
    run <id> <reps>                                                 -> seconds for reps calls
    check <id>                                                      -> error of the tone check
    free <id>                                                       -> ok
    quit
"""
import sys
import time

modules = {}
try:
    import numpy
    import numpy.fft
    modules["numpy"] = numpy.fft
except ImportError:
    numpy = None
try:
    import scipy
    import scipy.fft
    modules["scipy"] = scipy.fft
except ImportError:
    scipy = None


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def make_call(lib, kind, shape, howmany):
    """The call a user of the module would write for this case, and its
    input: a batch is the last axis of a 2-D array."""
    fft = modules[lib]
    rng = numpy.random.default_rng(1)
    dims = tuple(shape)
    if howmany > 1:
        dims = (howmany,) + dims
    x = rng.random(dims) - 0.5
    if kind == "c":
        x = x + 1j * (rng.random(dims) - 0.5)
    if len(shape) == 1:
        return (fft.rfft if kind == "r" else fft.fft), x
    return (fft.rfftn if kind == "r" else fft.fftn), x


TONE = 3  # the report's tone frequency (check.h)


def tone_error(f, kind, shape, howmany):
    """Largest |f(tone) - exact spectrum| / N, the report's tone check."""
    grids = numpy.meshgrid(*[numpy.arange(n) for n in shape], indexing="ij")
    if kind == "c":
        turns = sum((TONE * g) % n / n for g, n in zip(grids, shape))
        x = numpy.exp(2j * numpy.pi * turns)
    else:
        x = numpy.cos(2 * numpy.pi * ((TONE * grids[-1]) % shape[-1]) / shape[-1])
    points = int(numpy.prod(shape))
    out_shape = list(shape)
    if kind == "r":
        out_shape[-1] = shape[-1] // 2 + 1
    exact = numpy.zeros(out_shape, dtype=complex)
    if kind == "c":
        exact[tuple(TONE % n for n in shape)] = points
    else:
        exact[(0,) * (len(shape) - 1) + (TONE % shape[-1],)] = points / 2
    if howmany > 1:
        x = numpy.broadcast_to(x, (howmany,) + x.shape).copy()
        exact = numpy.broadcast_to(exact, (howmany,) + exact.shape)
    return float(numpy.max(numpy.abs(f(x) - exact)) / points)


def main():
    versions = []
    for name, mod in (("numpy", numpy), ("scipy", scipy)):
        versions.append(name + "=" + (mod.__version__ if name in modules else "-"))
    reply("hello " + " ".join(versions))
    calls = {}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        verb = words[0]
        if verb == "quit":
            break
        if verb == "prepare":
            ident, lib, kind, shape, howmany = words[1:6]
            if lib not in modules:
                reply("skip module not installed")
                continue
            dims = [int(d) for d in shape.split("x")]
            f, x = make_call(lib, kind, dims, int(howmany))
            calls[ident] = (f, x, kind, dims, int(howmany))
            reply("ok")
        elif verb == "run":
            f, x = calls[words[1]][:2]
            reps = int(words[2])
            t0 = time.perf_counter()
            for _ in range(reps):
                f(x)
            reply("%.9e" % (time.perf_counter() - t0))
        elif verb == "check":
            f, _, kind, dims, howmany = calls[words[1]]
            reply("%.6e" % tone_error(f, kind, dims, howmany))
        elif verb == "free":
            calls.pop(words[1], None)
            reply("ok")
        else:
            reply("error unknown request " + verb)


if __name__ == "__main__":
    main()
