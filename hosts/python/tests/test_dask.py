# SPDX-License-Identifier: BSD-2-Clause
"""zanfor.dask on a LocalCluster of worker processes on the loopback
interface: an archive of clips and one long clip with several cuts, the
outputs against the serial whole run, a task that fails on its first try,
and a second run that does nothing."""
import concurrent.futures
import logging
import os
import pathlib
import subprocess
import sys

import pytest
from distributed import Client, LocalCluster

import zanfor.dask

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "tools" / "zanfor" / "tests"))
from scene_clips import Clip, clips  # noqa: E402

TOOL = os.environ["ZANFOR_TOOL"]


@pytest.fixture(scope="module")
def client():
    # Every server of the cluster, the dashboards too, on the loopback interface.
    loopback = {"host": "127.0.0.1", "dashboard_address": "127.0.0.1:0", "worker_dashboard_address": "127.0.0.1:0"}
    with LocalCluster(n_workers=3, threads_per_worker=1, processes=True, silence_logs=logging.ERROR,
                      **loopback) as cluster, Client(cluster) as client:
        yield client


def bounded(call, *args, **kwargs):
    """call(*args, **kwargs), failing the test after two minutes instead of
    waiting on a cluster that hangs."""
    pool = concurrent.futures.ThreadPoolExecutor(1)
    try:
        return pool.submit(call, *args, **kwargs).result(timeout=120)
    except concurrent.futures.TimeoutError:
        pytest.fail(f"{call.__name__} did not return within 120 s")
    finally:
        pool.shutdown(wait=False)


def flaky_tool(folder, match):
    """The tool behind a script that logs every run and fails the first run
    whose output's name holds match."""
    script, calls, marker = folder / "flaky-zanfor", folder / "calls.log", folder / "failed-once"
    script.write_text("#!/bin/sh\n"
                      f"echo \"$*\" >> '{calls}'\n"
                      f"case \"$3\" in *'{match}'*) [ -e '{marker}' ] || {{ : > '{marker}'; exit 3; }};; esac\n"
                      f"exec '{TOOL}' \"$@\"\n")
    script.chmod(0o755)
    return str(script), calls


def calls_of(calls):
    return calls.read_text().splitlines() if calls.exists() else []


def serial(source, target, settings):
    subprocess.run([TOOL, "enhance", str(source), str(target), "--quiet", *zanfor.dask.tool_options(settings)],
                   check=True)
    return target.read_bytes()


def test_archive_one_task_per_file(client, tmp_path):
    (tmp_path / "in").mkdir()
    (tmp_path / "out").mkdir()
    pairs = []
    for name, clip in clips().items():
        source = tmp_path / "in" / f"{name}.y4m"
        source.write_bytes(clip.y4m())
        pairs.append((str(source), str(tmp_path / "out" / f"{name}.y4m")))
    settings = {"mode": "dark-curve", "smooth": 5, "active_area": "auto"}
    tool, calls = flaky_tool(tmp_path, "flash_after_cut")
    seen = []
    outputs = bounded(zanfor.dask.enhance_files, client, pairs, tool=tool, tool_args=["--threads", "1"],
                      progress=lambda *a: seen.append(a), **settings)
    assert outputs == [target for _, target in pairs]
    # One task a file, and the one that failed once again.
    assert len(calls_of(calls)) == len(pairs) + 1
    assert all(run.endswith("--threads 1") for run in calls_of(calls))
    assert seen[-1][:2] == (len(pairs), len(pairs))
    for source, target in pairs:
        assert pathlib.Path(target).read_bytes() == serial(source, tmp_path / "serial.y4m", settings), target
    assert sorted(os.listdir(tmp_path / "out")) == sorted(os.path.basename(t) for _, t in pairs)
    # Everything is there: a second run runs nothing.
    stamps = [os.stat(target).st_mtime_ns for _, target in pairs]
    bounded(zanfor.dask.enhance_files, client, pairs, tool=tool, progress=False, **settings)
    assert len(calls_of(calls)) == len(pairs) + 1
    assert [os.stat(target).st_mtime_ns for _, target in pairs] == stamps


@pytest.mark.parametrize("settings", [{"mode": "dark-curve"}, {"smooth": 6, "active_area": "auto"}],
                         ids=["judged alone", "smoothed"])
def test_long_file_in_chunks_at_split_points(client, tmp_path, settings):
    table = clips()
    first = next(iter(table.values()))
    long = Clip(first.width, first.height, [luma for clip in table.values() for luma in clip.lumas])
    source, target = tmp_path / "film.y4m", tmp_path / "out" / "film.y4m"
    source.write_bytes(long.y4m())
    target.parent.mkdir()
    tool, calls = flaky_tool(tmp_path, "000000040")
    assert bounded(zanfor.dask.enhance_long, client, str(source), str(target), tool=tool, chunk_frames=20,
                   progress=False, **settings) == str(target)
    runs = calls_of(calls)
    chunks = [run for run in runs if run.startswith("enhance")]
    splits = subprocess.run([TOOL, "scenes", str(source), *zanfor.dask.tool_options(settings)], check=True,
                            capture_output=True, text=True).stdout.split()
    print(f"{settings}: {len(splits)} split points, {len(chunks)} chunk runs", file=sys.stderr)
    assert target.read_bytes() == serial(source, tmp_path / "serial.y4m", settings)
    assert os.listdir(target.parent) == ["film.y4m"]
    if "smooth" not in settings:
        # Every frame is a split point: chunks of 20 frames, the third failing once.
        assert len(chunks) == (len(long.lumas) + 19) // 20 + 1
    assert bounded(zanfor.dask.enhance_long, client, str(source), str(target), tool=tool, progress=False, **settings)
    assert calls_of(calls) == runs


def test_settings_are_the_modules(client, tmp_path):
    with pytest.raises(ValueError, match="smooth"):
        zanfor.dask.enhance_files(client, [], tool=TOOL, smooth=999)
    with pytest.raises(TypeError):
        zanfor.dask.enhance_files(client, [], tool=TOOL, smoothing=3)
    with pytest.raises(FileNotFoundError, match="no zanfor tool at"):
        zanfor.dask.enhance_files(client, [], tool=str(tmp_path / "nowhere" / "zanfor"))
