# SPDX-License-Identifier: BSD-2-Clause
"""Clips for the plugin's tests: made here as Y4M files (which the zanfor
tool reads) and as VapourSynth clips with the same samples."""
import ctypes
import pathlib
import random
import sys

# The same scene textures as the tool's split-run clips, and its folder
# of clips for a test class.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "tools" / "zanfor" / "tests"))
from scene_clips import clip_folder, texture, tone, with_bars  # noqa: E402


class Video:
    """8-bit 4:2:0 frames: each a (luma, u, v) triple of compact planes."""

    def __init__(self, width, height, frames):
        self.width, self.height, self.frames = width, height, frames

    def y4m(self):
        header = f"YUV4MPEG2 W{self.width} H{self.height} F25:1 Ip A1:1 C420jpeg\n".encode()
        return header + b"".join(b"FRAME\n" + y + u + v for y, u, v in self.frames)


def parse_y4m(data):
    """Video from Y4M bytes of 8-bit 4:2:0 frames."""
    end = data.index(b"\n")
    fields = data[:end].split()
    width = int(next(f[1:] for f in fields if f.startswith(b"W")))
    height = int(next(f[1:] for f in fields if f.startswith(b"H")))
    luma, chroma = width * height, ((width + 1) // 2) * ((height + 1) // 2)
    frames, at = [], end + 1
    while at < len(data):
        at = data.index(b"\n", at) + 1
        y = data[at:at + luma]
        u = data[at + luma:at + luma + chroma]
        v = data[at + luma + chroma:at + luma + 2 * chroma]
        frames.append((y, u, v))
        at += luma + 2 * chroma
    return Video(width, height, frames)


def scenes(width=322, height=240, seed=1):
    """Three scenes with cuts between them, a frame-to-frame flicker that
    smoothing evens out, letterbox bars that appear with the second scene,
    a flash right after the second cut, and a fade in the third scene."""
    cw, ch = (width + 1) // 2, (height + 1) // 2
    textures = [texture(width, height, seed + s) for s in range(3)]
    chroma = [random.Random(seed + 10 + p).randbytes(cw * ch).translate(tone(100, 156)) for p in range(2)]
    frames = []
    for n in range(12):  # dark, low contrast, flickering
        frames.append(textures[0].translate(tone(20 + (n % 3) * 4, 110 + (n % 2) * 6)))
    for n in range(12):  # brighter, inside bars
        frames.append(with_bars(textures[1].translate(tone(60 + (n % 4) * 3, 200)), width, height, 24))
    frames.append(b"\xf0" * (width * height))  # a flash
    for n in range(11):  # fading out
        frames.append(textures[2].translate(tone(30, 230 - n * 12)))
    return Video(width, height, [(y, chroma[0], chroma[1]) for y in frames])


def to_clip(video, core, vs):
    """A YUV420P8 clip with the video's samples."""
    return planes_clip(core, vs, vs.YUV420P8, video.width, video.height, video.frames)


def planes_clip(core, vs, format_id, width, height, frames):
    """A clip of this format whose frame n has the compact planes frames[n]
    (16-bit words in the machine's order above 8 bits)."""
    blank = core.std.BlankClip(format=format_id, width=width, height=height, length=len(frames),
                               fpsnum=25, fpsden=1)

    def fill(n, f):
        out = f.copy()
        for plane, samples in enumerate(frames[n]):
            write_plane(out, plane, samples)
        return out

    return core.std.ModifyFrame(blank, blank, fill)


def _row_bytes_and_rows(frame, plane):
    f = frame.format
    shift_w, shift_h = (f.subsampling_w, f.subsampling_h) if plane else (0, 0)
    return (frame.width >> shift_w) * f.bytes_per_sample, frame.height >> shift_h


def write_plane(frame, plane, samples):
    row, rows = _row_bytes_and_rows(frame, plane)
    base, stride = frame.get_write_ptr(plane).value, frame.get_stride(plane)
    for y in range(rows):
        ctypes.memmove(base + y * stride, samples[y * row:(y + 1) * row], row)


def read_plane(frame, plane):
    """A compact copy of one plane."""
    row, rows = _row_bytes_and_rows(frame, plane)
    base, stride = frame.get_read_ptr(plane).value, frame.get_stride(plane)
    return b"".join(ctypes.string_at(base + y * stride, row) for y in range(rows))
