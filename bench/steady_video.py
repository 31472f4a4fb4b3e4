#!/usr/bin/python3
# SPDX-License-Identifier: BSD-2-Clause
"""The steady-video figures of docs/steady-video.md in one run.

Makes the constructed clips with ffmpeg from the dark sample clip (fades,
cuts, a subtitle box, bars, a limited-range clip, a picture tagged
interlaced and its field-swapped copy), runs
`zanfor enhance` and `zanfor inspect` on them (and the fades through the
GStreamer element when the build has it), compares the outputs with
numpy (and with the library itself through ctypes) and prints the table.

    bench/steady_video.py [BUILD_DIR] [SAMPLES_DIR]
"""
import argparse
import ctypes
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_ARGS = argparse.ArgumentParser(description=__doc__.splitlines()[0])
_ARGS.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "default"),
                   help="the build tree with bin/zanfor and the library (default: build/default)")
_ARGS.add_argument("samples", nargs="?", default=os.path.join(ROOT, "..", "shared", "samples"),
                   help="the folder with coffee_dark_pan_352x288_30f.y4m and camera_720x576_dark.pgm")
_PARSED = _ARGS.parse_args()
BUILD = os.path.abspath(_PARSED.build)
SAMPLES = os.path.abspath(_PARSED.samples)
ZANFOR = os.path.join(BUILD, "bin", "zanfor")
CLIP = os.path.join(SAMPLES, "coffee_dark_pan_352x288_30f.y4m")
SECOND = os.path.join(SAMPLES, "camera_720x576_dark.pgm")
LIBRARY = ctypes.CDLL(os.path.join(BUILD, "src", "libZanfor_RizAzerIdez.so"))


def run(*args):
    subprocess.run(args, check=True, stdin=subprocess.DEVNULL)


def ffmpeg(*args):
    run("ffmpeg", "-v", "error", "-nostdin", "-y", *args)


def y4m_frames(path):
    """Width, height and each frame's planes (as bytes) of a 4:2:0 Y4M file."""
    data = open(path, "rb").read()
    end = data.index(b"\n")
    fields = data[:end].split()
    width = int(next(f for f in fields if f.startswith(b"W"))[1:])
    height = int(next(f for f in fields if f.startswith(b"H"))[1:])
    size = width * height + 2 * ((width + 1) // 2) * ((height + 1) // 2)
    frames, at = [], end + 1
    while at < len(data):
        at = data.index(b"\n", at) + 1
        frames.append(data[at:at + size])
        at += size
    return width, height, frames


def read_y4m(path):
    """The luma planes of a 4:2:0 Y4M file, as int arrays."""
    width, height, frames = y4m_frames(path)
    return [np.frombuffer(f, np.uint8, width * height).reshape(height, width).astype(np.int32) for f in frames]


def read_pgm(path):
    """A binary 8-bit PGM picture, as an int array."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data, np.uint8, width * height, at + 1).reshape(height, width).astype(np.int32)


def library(frame, mode, strength):
    plane = np.ascontiguousarray(frame, dtype=np.uint8)
    height, width = plane.shape
    LIBRARY.ContrastEnhanceInterface(plane.ctypes.data_as(ctypes.c_void_p), width, width, height, mode, strength)
    return plane.astype(np.int32)


def enhance(work, name, mode, smooth, area="full", edges="whole", strength=10, lookahead="on", range_="full"):
    out = os.path.join(work, f"{name}_m{mode}_s{smooth}_{area}_{edges}_{lookahead}_{strength}.y4m")
    run(ZANFOR, "enhance", os.path.join(work, name + ".y4m"), out, "--mode", str(mode), "--strength", str(strength),
        "--smooth", str(smooth), "--active-area", area, "--edges", edges, "--lookahead", lookahead,
        "--range", range_, "-q")
    return read_y4m(out)


def inspect(work, name, smooth, area="full", lookahead="on", range_="full"):
    text = subprocess.run([ZANFOR, "inspect", os.path.join(work, name + ".y4m"), "--strength", "10", "--smooth",
                           str(smooth), "--active-area", area, "--lookahead", lookahead, "--range", range_, "--json",
                           "-q"], check=True,
                          capture_output=True, text=True).stdout
    return [json.loads(line) for line in text.splitlines()]


def write_y4m(path, planes, tags):
    """One 4:2:0 Y4M file of these luma planes (chroma 128) and header tags."""
    height, width = planes[0].shape
    chroma = bytes([128]) * (2 * ((width + 1) // 2) * ((height + 1) // 2))
    with open(path, "wb") as out:
        out.write(f"YUV4MPEG2 W{width} H{height} F25:1 A1:1 C420jpeg {tags}\n".encode())
        for plane in planes:
            out.write(b"FRAME\n" + np.ascontiguousarray(plane, dtype=np.uint8).tobytes() + chroma)


def full_from_limited(v):
    """The full-range equivalent of limited-range 8-bit values."""
    return np.clip(np.floor((v - 16) * 255 / 219 + 0.5), 0, 255).astype(np.int32)


def limited_from_full(m):
    return 16 + np.floor(m * 219 / 255 + 0.5).astype(np.int32)


LEVEL = {1: ("dark_curve", "threshold"), 2: ("black_stretch", "black_level")}


def lags(records, mode, frames):
    """For each frame, how far away (in frames, within its scene) the nearest
    frame is whose own level is the applied one: 0 is no lag."""
    group, key = LEVEL[mode]
    starts = [r["frame"] for r in records if r["scene_cut"]] + [len(records)]
    result = []
    for f in frames:
        start = max(s for s in starts if s <= f)
        end = min(s for s in starts if s > f)
        applied = records[f]["applied"][group][key]
        near = [abs(j - f) for j in range(start, end) if records[j][group][key] == applied]
        result.append(min(near) if near else end - start)
    return result


def output_lags(records, single, out, fades):
    """For each frame of the fades (ranges), how far away the frame of its
    fade and scene is whose per-frame output mean is nearest this output's
    mean: the lag of what is seen. Through a fade the per-frame output mean
    moves by about a level a frame, so this is well defined where the level
    the lag above is told from is noise."""
    starts = [r["frame"] for r in records if r["scene_cut"]] + [len(records)]
    means = [p.mean() for p in single]
    result = []
    for f in (f for fade in fades for f in fade):
        fade = next(fade for fade in fades if f in fade)
        start = max([s for s in starts if s <= f] + [fade.start])
        end = min([s for s in starts if s > f] + [fade.stop])
        seen = out[f].mean()
        result.append(min(range(start, end), key=lambda j: (abs(means[j] - seen), abs(j - f))) - f)
    return [abs(x) for x in result]


def make_clips(work):
    scaled = "scale=720:576"
    ffmpeg("-i", CLIP, "-vf", scaled, "-pix_fmt", "yuv420p", "-frames:v", "30", f"{work}/plain.y4m")
    ffmpeg("-i", CLIP, "-vf", scaled + ",drawbox=x=160:y=480:w=400:h=44:color=white:t=fill:enable='between(n,10,19)'",
           "-pix_fmt", "yuv420p", "-frames:v", "30", f"{work}/subtitle.y4m")
    ffmpeg("-i", CLIP, "-vf", scaled + ",fade=t=in:s=0:n=30", "-pix_fmt", "yuv420p", "-frames:v", "30",
           f"{work}/fade.y4m")
    # A fade-in (0-29), a hold (30-44) and a fade-out (45-74), linear, of the
    # clip played three times: hard cuts at 30 and 60 (in the fade-out).
    ffmpeg("-stream_loop", "2", "-i", CLIP, "-vf", scaled + ",fade=t=in:s=0:n=30,fade=t=out:s=45:n=30",
           "-pix_fmt", "yuv420p", "-frames:v", "75", f"{work}/fades.y4m")
    ffmpeg("-loop", "1", "-i", SECOND, "-vf", "crop=680:544:x='n*2':y='n',scale=720:576,format=yuv420p",
           "-frames:v", "30", f"{work}/second.y4m")
    # The cut: the two clips' frames one after the other, under one header.
    with open(f"{work}/cut.y4m", "wb") as cut:
        for i, name in enumerate(("plain", "second")):
            data = open(f"{work}/{name}.y4m", "rb").read()
            body = data[data.index(b"\n") + 1:]
            cut.write((data[:data.index(b"\n") + 1] if i == 0 else b"") + body)
    ffmpeg("-i", CLIP, "-vf", "scale=720:432", "-pix_fmt", "yuv420p", "-frames:v", "30", f"{work}/picture.y4m")
    ffmpeg("-i", f"{work}/picture.y4m", "-vf", "pad=720:576:0:72:black", "-pix_fmt", "yuv420p", "-frames:v", "30",
           f"{work}/letterbox.y4m")
    ffmpeg("-i", CLIP, "-vf", "scale=854:480", "-pix_fmt", "yuv420p", "-frames:v", "30", f"{work}/wide.y4m")
    # Limited range (tagged XCOLORRANGE=LIMITED), luma 20 to 83.
    ffmpeg("-i", CLIP, "-vf", "scale=720:576,lutyuv=y='20+(val-6)*63/117'", "-pix_fmt", "yuv420p",
           "-color_range", "tv", "-frames:v", "30", f"{work}/limited.y4m")
    # 854 x 480, every row one value: a vertical ramp through the shadows.
    ffmpeg("-f", "lavfi", "-i", "color=c=black:s=854x480:d=1,format=gray,geq=lum='16+Y/4'", "-frames:v", "3",
           "-pix_fmt", "yuv420p", f"{work}/rows.y4m")


def main():
    rows = []
    with tempfile.TemporaryDirectory(prefix="steady-video-") as work:
        make_clips(work)

        for mode in (1, 2):
            moved = {}
            for smooth in (0, 25):
                plain = enhance(work, "plain", mode, smooth)
                boxed = enhance(work, "subtitle", mode, smooth)
                diffs = [np.abs(p[:480] - b[:480]) for p, b in zip(plain, boxed)]
                moved[smooth] = (max(d.max() for d in diffs), max(d.mean() for d in diffs))
            rows.append((f"subtitle box, frames 10-19, mode {mode}: picture above the box, largest change "
                         f"(largest frame mean)", "≤ 1" if mode == 1 else "(none)",
                         f"{moved[0][0]} ({moved[0][1]:.2f})", f"{moved[25][0]} ({moved[25][1]:.2f})"))

        for mode in (1, 2):
            for lookahead in ("on", "off"):
                plain = enhance(work, "plain", mode, 25, lookahead=lookahead)
                boxed = enhance(work, "subtitle", mode, 25, lookahead=lookahead)
                worst = max(np.abs(p[:480] - b[:480]).max() for p, b in zip(plain, boxed))
                rows.append((f"subtitle box, mode {mode}, --smooth 25 --lookahead {lookahead}: picture above the box, "
                             "largest change", "≤ 1" if mode == 1 else "(none)", "", f"{worst}"))

        fade_frames = [f for f in range(75) if f < 30 or f >= 45]
        fade_cuts = [r["frame"] for r in inspect(work, "fades", 25) if r["scene_cut"]]
        rows.append(("fades: frames reported as scene cuts (--smooth 25)", "0, 30, 60", "", ", ".join(map(str, fade_cuts))))
        for mode in (1, 2):
            single = enhance(work, "fades", mode, 0)
            for lookahead in ("on", "off"):
                records = inspect(work, "fades", 25, lookahead=lookahead)
                lag = lags(records, mode, fade_frames)
                out = enhance(work, "fades", mode, 25, lookahead=lookahead)
                distance = [abs(out[f].mean() - single[f].mean()) for f in fade_frames]
                worst = fade_frames[int(np.argmax(distance))]
                seen = output_lags(records, single, out, (range(0, 30), range(45, 75)))
                target = "≤ 1; ≤ 1" if lookahead == "on" else "≤ 4"
                rows.append((f"fade-in 0-29 and fade-out 45-74, mode {mode}, --smooth 25 --lookahead {lookahead}: lag "
                             "in frames, median and largest; largest distance of the output mean from the per-frame "
                             "output's (at frame); lag of the output mean, median and largest", target, "",
                             f"{int(np.median(lag))}, {max(lag)}; {max(distance):.2f} ({worst}); "
                             f"{int(np.median(seen))}, {max(seen)}"))
            plain_lag = []
            records = inspect(work, "fades", 25, lookahead="off")
            # Today's estimator for comparison: the median of the last 25 frames of the scene.
            group, key = LEVEL[mode]
            starts = [r["frame"] for r in records if r["scene_cut"]]
            for f in fade_frames:
                start = max(s for s in starts if s <= f)
                window = sorted(records[j][group][key] for j in range(max(start, f - 24), f + 1))
                median = window[(len(window) - 1) // 2]
                plain_lag.append(min(abs(j - f) for j in range(start, f + 1) if records[j][group][key] == median))
            rows.append((f"the same, mode {mode}, a plain causal median of 25 (before): lag, median and largest", "",
                         "", f"{int(np.median(plain_lag))}, {max(plain_lag)}"))

        # The same fades through the GStreamer element (centred), raw I420 in and out.
        plugins = os.path.join(BUILD, "gstreamer-1.0")
        if os.path.isdir(plugins):
            width, height, raw = y4m_frames(f"{work}/fades.y4m")
            size = len(raw[0])
            open(f"{work}/fades.i420", "wb").write(b"".join(raw))
            for mode, name in ((1, "dark-curve"), (2, "black-stretch")):
                subprocess.run(["gst-launch-1.0", "-q", "filesrc", f"location={work}/fades.i420", "!", "rawvideoparse",
                                "format=i420", f"width={width}", f"height={height}", "framerate=25/1", "!", "zanforenhance",
                                f"mode={name}", "strength=10", "smooth=25", "lookahead=on", "range=full", "!",
                                "filesink", f"location={work}/gstreamer_{mode}.i420"],
                               check=True, env=dict(os.environ, GST_PLUGIN_PATH=plugins))
                got = np.fromfile(f"{work}/gstreamer_{mode}.i420", np.uint8)
                element = [got[i * size:i * size + width * height].reshape(height, width).astype(np.int32)
                           for i in range(len(got) // size)]
                tool = enhance(work, "fades", mode, 25)
                differing = sum(int((a != b).sum()) for a, b in zip(element, tool))
                rows.append((f"fades, mode {mode}, --smooth 25: GStreamer zanforenhance (lookahead=on) against the "
                             "tool: frames; luma samples that differ", "75; 0", "",
                             f"{len(element)}; {differing if len(element) == len(tool) else 'frame count differs'}"))

        cuts = [r["frame"] for r in inspect(work, "cut", 25) if r["scene_cut"]]
        for mode in (1, 2):
            single = enhance(work, "cut", mode, 0)
            smooth = enhance(work, "cut", mode, 25)
            worst = max(abs(s.mean() - p.mean()) for s, p in zip(smooth[31:], single[31:]))
            rows.append((f"hard cut at frame 30, mode {mode}: from frame 31, largest distance between the frame means of this and the per-frame output",
                         "≤ 1", "0 (is the per-frame output)", f"{worst:.2f}"))
        rows.append(("hard cut: frames reported as scene cuts (--smooth 25)", "0 and 30", "", ", ".join(map(str, cuts))))

        source = read_y4m(f"{work}/fade.y4m")
        fades = [r["frame"] for r in inspect(work, "fade", 25) if r["scene_cut"]]
        for mode in (1, 2):
            worst = {}
            for smooth in (0, 25):
                out = enhance(work, "fade", mode, smooth)
                steps = [out[f].mean() - out[f - 1].mean() for f in range(1, len(out))
                         if source[f].mean() > source[f - 1].mean()]
                worst[smooth] = min(steps)
            rows.append((f"30-frame fade-in, mode {mode}: worst output mean step while the input brightens",
                         "≥ 0", f"{worst[0]:+.2f}", f"{worst[25]:+.2f}"))
        rows.append(("fade-in: frames reported as scene cuts (--smooth 25)", "0", "", ", ".join(map(str, fades))))

        box = read_y4m(f"{work}/letterbox.y4m")
        for mode in (1, 2):
            alone = enhance(work, "picture", mode, 25)
            result = {}
            for area in ("full", "auto"):
                out = enhance(work, "letterbox", mode, 25, area)
                inside = max(np.abs(o[72:504] - a).max() for o, a in zip(out, alone))
                bars = max(max(np.abs(o[:72] - b[:72]).max(), np.abs(o[504:] - b[504:]).max())
                           for o, b in zip(out, box))
                result[area] = (inside, bars)
            rows.append((f"letterbox 720x432 in 72-row bars, mode {mode}: inside against the picture alone, "
                         "largest difference; bars, largest change", "0; 0",
                         f"{result['full'][0]}; {result['full'][1]} (full)",
                         f"{result['auto'][0]}; {result['auto'][1]} (auto)"))

        ramp = read_y4m(f"{work}/rows.y4m")
        wide = read_y4m(f"{work}/wide.y4m")
        for mode in (1, 2):
            whole = enhance(work, "rows", mode, 0, edges="whole")
            lib = enhance(work, "rows", mode, 0, edges="library")
            one_value = all((f == f[:, :1]).all() for f in whole)
            equal = all((o == library(i, mode, 10)).all() for o, i in zip(lib, ramp))
            wide_lib = enhance(work, "wide", mode, 0, edges="library")
            wide_whole = enhance(work, "wide", mode, 0, edges="whole")
            jump = {name: np.mean([abs(o[:, 840:848].mean() - o[:, 848:].mean()) for o in out])
                    for name, out in (("library", wide_lib), ("whole", wide_whole))}
            source_jump = np.mean([abs(i[:, 840:848].mean() - i[:, 848:].mean()) for i in wide])
            rows.append((f"854x480 rows of one value, mode {mode}: rows still one value (whole); output = "
                         "library's bytes (library)", "yes; yes", f"equal: {'yes' if equal else 'no'}",
                         f"one value: {'yes' if one_value else 'no'}"))
            rows.append((f"854x480 clip, mode {mode}: distance between the means of columns 840-847 and 848-853 "
                         f"(input {source_jump:.2f})", "as the input", f"{jump['library']:.2f} (library)",
                         f"{jump['whole']:.2f} (whole)"))

        source = read_y4m(f"{work}/limited.y4m")
        levels = sorted({int(v) for f in source for v in np.unique(f)})
        for mode in (1, 2):
            for strength in (5, 10):
                out = enhance(work, "limited", mode, 0, strength=strength, range_="auto")
                outside = sum(int(((o < 16) | (o > 235))[(i >= 16) & (i <= 235)].sum()) for o, i in zip(out, source))
                mapped = [limited_from_full(library(full_from_limited(i), mode, strength)) for i in source]
                far = max(int(np.abs(o - m).max()) for o, m in zip(out, mapped))
                rows.append((f"limited-range clip (luma {levels[0]}-{levels[-1]}, XCOLORRANGE=LIMITED), mode {mode}, "
                             f"strength {strength}: samples of 16..235 written outside it; largest distance from the "
                             "mapped-back full-range output", "0; ≤ 1", "", f"{outside}; {far}"))

        bands = np.zeros((576, 720), np.int32)
        bands[0::2], bands[1::2] = 30, 120
        for label, picture in (("720x576 photograph", read_pgm(SECOND)), ("720x576 even rows 30, odd rows 120", bands)):
            swapped = picture.copy()
            swapped[0::2], swapped[1::2] = picture[1::2], picture[0::2]
            params = []
            for name, plane in (("fields", picture), ("swapped", swapped)):
                write_y4m(f"{work}/{name}.y4m", [plane], "It XCOLORRANGE=FULL")
                params.append([(r["dark_curve"]["threshold"], r["dark_curve"]["gain"], r["black_stretch"]["black_level"],
                                r["black_stretch"]["gain"]) for r in inspect(work, name, 0, range_="auto")])
            rows.append((f"{label} tagged interlaced (It), and with its fields swapped: parameters of both modes "
                         "(threshold, gain, black level, gain)", "identical", f"{params[0][0]}",
                         f"{params[1][0]} ({'identical' if params[0] == params[1] else 'DIFFERENT'})"))

    print("| clip and measure | target | per frame / full / library | stream |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(str(c) for c in row) + " |")


if __name__ == "__main__":
    main()
