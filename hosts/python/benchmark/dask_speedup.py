# SPDX-License-Identifier: BSD-2-Clause
"""The speed-up of zanfor.dask on this machine: an archive of clips (one
task per file) and one long clip (chunks at split points), each on a
LocalCluster of 1, 2 and 4 worker processes, against the same tool runs
one after another in this process.

    PYTHONPATH=build/default/python /usr/bin/python3 hosts/python/benchmark/dask_speedup.py \\
        build/default/bin/zanfor /tmp/zanfor-dask-bench
"""
import argparse
import logging
import pathlib
import shutil
import subprocess
import sys
import time

from distributed import Client, LocalCluster

import zanfor.dask

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "tools" / "zanfor" / "tests"))
from scene_clips import Clip, scene, texture  # noqa: E402


# The tone ranges of consecutive scenes: far enough apart to be cuts.
TONES = [(20, 120), (60, 210), (10, 90), (40, 170)]


def clip(width, height, frames, seed, scene_frames=40):
    """Scenes of scene_frames frames, each from its own picture and in its
    own tones, flickering."""
    pictures = [texture(width, height, seed + i) for i in range(len(TONES))]
    lumas = []
    for n in range(frames):
        s = (n // scene_frames) % len(TONES)
        lumas.append(scene(pictures[s], n, *TONES[s]))
    return Clip(width, height, lumas)


# Every server of the cluster, the dashboards too, on the loopback interface.
LOOPBACK = {"host": "127.0.0.1", "dashboard_address": "127.0.0.1:0", "worker_dashboard_address": "127.0.0.1:0"}


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("--files", type=int, default=8)
    parser.add_argument("--frames", type=int, default=100)
    parser.add_argument("--long-frames", type=int, default=400)
    parser.add_argument("--size", default="1280x720")
    args = parser.parse_args()
    width, height = map(int, args.size.split("x"))
    tool = str(pathlib.Path(args.tool).resolve())
    folder = args.folder
    shutil.rmtree(folder, ignore_errors=True)
    (folder / "in").mkdir(parents=True)
    sources = []
    for i in range(args.files):
        source = folder / "in" / f"clip{i}.y4m"
        source.write_bytes(clip(width, height, args.frames, 10 * i).y4m())
        sources.append(source)
    long = folder / "in" / "long.y4m"
    long.write_bytes(clip(width, height, args.long_frames, 99).y4m())

    # Each tool run takes up to 8 threads of its own unless told otherwise.
    cases = [("archive", {"smooth": 25}, []), ("archive", {"smooth": 25}, ["--threads", "1"]),
             ("long", {}, []), ("long", {"smooth": 25}, [])]
    for kind, settings, tool_args in cases:
        options = zanfor.dask.tool_options(settings) + tool_args
        inputs = sources if kind == "archive" else [long]
        out = folder / "out"

        def serial():
            out.mkdir()
            for source in inputs:
                subprocess.run([tool, "enhance", str(source), str(out / source.name), "--quiet", *options], check=True)

        shutil.rmtree(out, ignore_errors=True)
        row = [f"{kind} {settings or 'judged alone'} {' '.join(tool_args)}", f"serial {timed(serial):.2f} s"]
        splits = subprocess.run([tool, "scenes", str(long), *zanfor.dask.tool_options(settings)], check=True,
                                capture_output=True,
                                text=True).stdout.split()
        for workers in (1, 2, 4):
            shutil.rmtree(out, ignore_errors=True)
            out.mkdir()
            with LocalCluster(n_workers=workers, threads_per_worker=1, silence_logs=logging.ERROR,
                              **LOOPBACK) as cluster, Client(cluster) as client:
                if kind == "archive":
                    pairs = [(str(s), str(out / s.name)) for s in inputs]
                    seconds = timed(lambda: zanfor.dask.enhance_files(client, pairs, tool=tool, tool_args=tool_args,
                                                                      progress=False, **settings))
                else:
                    seconds = timed(lambda: zanfor.dask.enhance_long(client, str(long), str(out / long.name),
                                                                     tool=tool, progress=False,
                                                                     chunk_frames=args.long_frames // 8, **settings))
            row.append(f"{workers} workers {seconds:.2f} s")
        if kind == "long":
            row.append(f"({len(splits)} split points)")
        print(" | ".join(row), flush=True)
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
