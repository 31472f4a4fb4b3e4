# SPDX-License-Identifier: BSD-2-Clause
"""Enhancing many files, or one long one, on a Dask cluster.

    from distributed import Client
    import zanfor.dask
    client = Client("tcp://scheduler:8786")         # or Client() for a local cluster
    zanfor.dask.enhance_files(client, [("a.y4m", "out/a.y4m"), ("b.y4m", "out/b.y4m")], smooth=25)
    zanfor.dask.enhance_long(client, "film.y4m", "out/film.y4m", smooth=25, active_area="auto")

Each task runs the zanfor tool (found on PATH, or given as tool=) on files
every worker can reach by the same path. The settings are zanfor.Stream's
keywords; those not given take the tool's defaults, so that each output is
the one `zanfor enhance` with the same options writes. Outputs appear whole or not at all (each is written under a
temporary name beside it and renamed), a failed task is run again up to
`retries` times, and a run finds the outputs of an earlier one and does not
redo them.

A long file is cut at its split points (`zanfor scenes`), where no frame
before changes any plan after, so its chunks are enhanced separately
(`zanfor enhance --frames A:B`) and joined in order into the bytes of one
whole run.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from ._zanfor import Stream

__all__ = ["enhance_files", "enhance_long", "tool_options"]


def tool_options(settings):
    """The zanfor tool's options for settings under zanfor.Stream's keywords,
    which are checked by zanfor.Stream itself (TypeError, ValueError)."""
    Stream(**settings)
    options = []
    for key, value in settings.items():
        options += ["--" + key.replace("_", "-"), str(value)]
    return options


def _find_tool(tool):
    """The tool's path, as every worker will run it."""
    found = shutil.which(tool or "zanfor")
    if not found:
        raise FileNotFoundError(f"no zanfor tool at {tool}" if tool else
                                "the zanfor tool is not on PATH: give its path as tool=")
    return os.path.abspath(found)


def _temporary_beside(path):
    """A new file beside path, with its extension, for an atomic rename."""
    folder, name = os.path.split(os.path.abspath(path))
    stem, extension = os.path.splitext(name)
    handle, temporary = tempfile.mkstemp(prefix=f".{stem}.", suffix=".part" + extension, dir=folder)
    os.close(handle)
    return temporary


def _run(command):
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit status {run.returncode}: {run.stderr.strip()}")
    return run.stdout


def _enhance(tool, source, target, options, frames=None):
    """One task: target from source, unless an earlier run made it."""
    if os.path.exists(target):
        return target
    temporary = _temporary_beside(target)
    try:
        extra = ["--frames", frames] if frames else []
        _run([tool, "enhance", source, temporary, "--quiet", *options, *extra])
        os.replace(temporary, target)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)
    return target


def _split_points(tool, source, options):
    """One task: the frames where source may be split."""
    lines = _run([tool, "scenes", source, "--json", *options]).splitlines()
    return [json.loads(line)["frame"] for line in lines]


def _join(parts, target):
    """One task: the chunks' frames in order into target. Y4M chunks carry
    the same stream header, written once; raw chunks are concatenated."""
    if os.path.exists(target):
        return target
    y4m = _is_y4m(parts[0])
    temporary = _temporary_beside(target)
    try:
        with open(temporary, "wb") as out:
            header = None
            for part in parts:
                with open(part, "rb") as chunk:
                    if y4m:
                        line = chunk.readline()
                        if header is None:
                            header = line
                            out.write(line)
                        elif line != header:
                            raise RuntimeError(f"{part}: its stream header differs from the first chunk's")
                    _copy_rest(chunk, out)
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, target)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)
    return target


def _copy_rest(source, out):
    """The rest of source onto out, in the kernel where it can."""
    out.flush()
    offset = source.tell()
    size = os.fstat(source.fileno()).st_size
    try:
        while offset < size:
            copied = os.copy_file_range(source.fileno(), out.fileno(), size - offset, offset)
            if copied == 0:
                break
            offset += copied
    except (AttributeError, OSError):
        source.seek(offset)
        out.seek(0, os.SEEK_END)
        shutil.copyfileobj(source, out, 1 << 20)
        return
    out.seek(0, os.SEEK_END)


def _is_y4m(path):
    with open(path, "rb") as f:
        return f.read(10) == b"YUV4MPEG2 "


def _report(progress, done, total, what):
    if progress is False:
        return
    if callable(progress):
        progress(done, total, what)
    else:
        print(f"zanfor.dask: {done}/{total} {what}", file=sys.stderr, flush=True)


def _wait(client, futures, progress, label):
    """The results in the futures' order; progress as each completes."""
    from distributed import as_completed

    for done, future in enumerate(as_completed(futures), 1):
        _report(progress, done, len(futures), f"{label} {future.result()}")
    return [future.result() for future in futures]


def enhance_files(client, pairs, *, tool=None, tool_args=(), retries=2, progress=None, **settings):
    """Enhances each (input, output) pair as one task; returns the outputs
    once all are complete. Outputs that exist already are left as they are.
    tool_args are more options of each `zanfor enhance`, e.g. ["--threads",
    "1"] where each worker should keep to one processor."""
    tool = _find_tool(tool)
    options = tool_options(settings)
    enhance_options = options + list(tool_args)
    pending = [(source, target) for source, target in pairs if not os.path.exists(target)]
    futures = [client.submit(_enhance, tool, source, target, enhance_options, retries=retries, pure=False)
               for source, target in pending]
    _wait(client, futures, progress, "done:")
    return [target for _, target in pairs]


def _chunks(splits, chunk_frames):
    """(first, end) frame ranges starting at split points, each at least
    chunk_frames long but the last (end None: to the end of the file)."""
    starts = [splits[0]]
    for frame in splits[1:]:
        if frame - starts[-1] >= chunk_frames:
            starts.append(frame)
    return list(zip(starts, starts[1:] + [None]))


def enhance_long(client, source, target, *, tool=None, tool_args=(), retries=2, progress=None, chunk_frames=250,
                 work_dir=None, **settings):
    """Enhances one long file in chunks at its split points, joined in order
    into target; returns target once it is complete. Chunks go to work_dir
    (default: target + ".chunks", beside target), which is removed at the
    end; chunks done by an earlier run are not redone."""
    if os.path.exists(target):
        return target
    tool = _find_tool(tool)
    options = tool_options(settings)
    work_dir = work_dir or target + ".chunks"
    os.makedirs(work_dir, exist_ok=True)
    splits = client.submit(_split_points, tool, source, options, retries=retries, pure=False).result()
    extension = os.path.splitext(target)[1]
    parts, futures = [], []
    for first, end in _chunks(splits, chunk_frames):
        part = os.path.join(work_dir, f"{first:09d}{extension}")
        parts.append(part)
        frames = f"{first}:{end if end is not None else ''}"
        if not os.path.exists(part):
            futures.append(client.submit(_enhance, tool, source, part, options + list(tool_args), frames,
                                         retries=retries, pure=False))
    _wait(client, futures, progress, "chunk done:")
    client.submit(_join, parts, target, retries=retries, pure=False).result()
    shutil.rmtree(work_dir, ignore_errors=True)
    _report(progress, 1, 1, f"joined: {target}")
    return target
