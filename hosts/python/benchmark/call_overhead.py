#!/usr/bin/python3
# SPDX-License-Identifier: BSD-2-Clause
"""What a call through the Python module costs next to the library called
directly (through ctypes, which also releases the interpreter's lock), on a
1920 x 1080 plane, and what 8 threads give against one. Strength 0 returns
from the library at once, so its time is the cost of the call alone.

    PYTHONPATH=build/default/python /usr/bin/python3 hosts/python/benchmark/call_overhead.py \
        build/default/src/libZanfor_RizAzerIdez.so
"""
import ctypes
import statistics
import sys
import threading
import time

import numpy

import zanfor

HEIGHT, WIDTH = 1080, 1920
CALLS = 300


def picture(seed):
    rng = numpy.random.default_rng(seed)
    ramp = numpy.linspace(0, 170, WIDTH)[None, :] * numpy.linspace(0.3, 1.0, HEIGHT)[:, None]
    return numpy.clip(ramp + rng.integers(0, 30, (HEIGHT, WIDTH)), 0, 255).astype(numpy.uint8)


def per_call_us(call, original):
    """Median and fastest time of one call, each on a fresh copy of the plane."""
    work = original.copy()
    times = []
    for _ in range(CALLS):
        numpy.copyto(work, original)
        start = time.perf_counter_ns()
        call(work)
        times.append(time.perf_counter_ns() - start)
    return statistics.median(times) / 1000, min(times) / 1000


def main():
    library = ctypes.CDLL(sys.argv[1])
    library.ContrastEnhanceInterface.restype = ctypes.c_uint8
    library.ContrastEnhanceInterface.argtypes = [ctypes.c_void_p] + [ctypes.c_uint32] * 5
    original = picture(1)

    print(f"{WIDTH} x {HEIGHT}, median and fastest of {CALLS} calls, microseconds")
    for mode, name in ((1, "dark-curve"), (2, "black-stretch")):
        for strength in (6, 0):
            direct = per_call_us(lambda p: library.ContrastEnhanceInterface(
                p.ctypes.data, WIDTH, WIDTH, HEIGHT, mode, strength), original)
            module = per_call_us(lambda p: zanfor.enhance(p, name, strength), original)
            print(f"mode {mode} strength {strength:2d}: library {direct[0]:8.2f} {direct[1]:8.2f}"
                  f"   zanfor.enhance {module[0]:8.2f} {module[1]:8.2f}")

    # 64 different planes (133 MB, more than the caches hold), each thread
    # enhancing its own share of them ten times over.
    planes = [picture(seed) for seed in range(64)]
    calls = {
        "library": lambda p: library.ContrastEnhanceInterface(p.ctypes.data, WIDTH, WIDTH, HEIGHT, 2, 6),
        "zanfor.enhance": lambda p: zanfor.enhance(p, "black-stretch", 6),
    }
    for name, call in calls.items():
        rates = {threads: planes_per_second(call, planes, threads) for threads in (1, 8)}
        print(f"{name}, mode 2 strength 6: 1 thread {rates[1]:6.0f} planes/s, 8 threads {rates[8]:6.0f} "
              f"planes/s ({rates[8] / rates[1]:.1f} x)")


def planes_per_second(call, planes, threads, passes=10):
    work = [plane.copy() for plane in planes]

    def run(share):
        for _ in range(passes):
            for plane in share:
                call(plane)

    workers = [threading.Thread(target=run, args=(work[i::threads],)) for i in range(threads)]
    start = time.perf_counter()
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    return passes * len(work) / (time.perf_counter() - start)

if __name__ == "__main__":
    main()
