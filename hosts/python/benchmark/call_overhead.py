#!/usr/bin/python3
# SPDX-License-Identifier: BSD-2-Clause
"""What a call through the Python module costs next to the library called
directly (through ctypes), on a 1920 x 1080 plane, and what 8 threads give
against one.

    PYTHONPATH=build/default/python /usr/bin/python3 hosts/python/benchmark/call_overhead.py \
        build/default/src/libZanfor_RizAzerIdez.so
"""
import ctypes
import statistics
import sys
import time
from concurrent.futures import ThreadPoolExecutor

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

    planes = [picture(seed) for seed in range(64)]
    for threads in (1, 8):
        work = [plane.copy() for plane in planes]
        with ThreadPoolExecutor(max_workers=threads) as pool:
            start = time.perf_counter()
            for _ in range(5):
                list(pool.map(lambda p: zanfor.enhance(p, "black-stretch", 6), work))
            elapsed = time.perf_counter() - start
        print(f"{threads} thread(s): {5 * len(work) / elapsed:8.0f} planes/s")


if __name__ == "__main__":
    main()
