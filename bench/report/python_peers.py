"""numpy.fft and scipy.fft for the benchmark report, timed here with the
report's protocol: the report sends one request a line on standard input
and reads one reply a line.

    prepare <id> <numpy|scipy> <c|r> <shape e.g. 64x64> <howmany>  -> ok | skip <reason>
    run <id> <reps>                                                 -> seconds for reps calls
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
    """The call a user of the module would write for this case."""
    fft = modules[lib]
    rng = numpy.random.default_rng(1)
    dims = tuple(shape)
    if howmany > 1:
        dims = (howmany,) + dims
    x = rng.random(dims) - 0.5
    if kind == "c":
        x = x + 1j * (rng.random(dims) - 0.5)
    if len(shape) == 1:
        f = fft.rfft if kind == "r" else fft.fft
        return lambda: f(x)  # a batch: the last axis of a 2-D array
    f = fft.rfftn if kind == "r" else fft.fftn
    return lambda: f(x)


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
            calls[ident] = make_call(lib, kind, [int(d) for d in shape.split("x")], int(howmany))
            reply("ok")
        elif verb == "run":
            f = calls[words[1]]
            reps = int(words[2])
            t0 = time.perf_counter()
            for _ in range(reps):
                f()
            reply("%.9e" % (time.perf_counter() - t0))
        elif verb == "free":
            calls.pop(words[1], None)
            reply("ok")
        else:
            reply("error unknown request " + verb)


if __name__ == "__main__":
    main()
