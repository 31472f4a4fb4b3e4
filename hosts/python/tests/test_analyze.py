# SPDX-License-Identifier: BSD-2-Clause
"""zanfor.analyze gives, field for field, what `zanfor inspect --json` prints
for the same frames."""
import json
import os
import subprocess

import numpy
import pytest

import zanfor
from conftest import dark_picture

# Each clip is one size; its frames are views of larger pictures, cut as a
# host's decoder might hand them over. 353 columns and more switch both modes
# to their sparse grids.
CLIPS = {
    "176x144": (numpy.s_[:144, :176], (150, 180)),
    "352x288 strided rows": (numpy.s_[::2, 4:356], (576, 360)),
    "1001x600 inner view": (numpy.s_[100:700, 37:1038], (800, 1100)),
    "1920x1088": (numpy.s_[:, :], (1088, 1920)),
}


def write_mono_y4m(path, frames):
    height, width = frames[0].shape
    with open(path, "wb") as out:
        out.write(b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1 Cmono\n" % (width, height))
        for frame in frames:
            out.write(b"FRAME\n" + numpy.ascontiguousarray(frame).tobytes())


def clip_frames(name):
    view, (height, width) = CLIPS[name]
    pictures = [dark_picture(height, width, seed=seed) for seed in range(3)]
    pictures.append(numpy.full((height, width), 255, numpy.uint8))
    pictures.append(numpy.zeros((height, width), numpy.uint8))
    return [picture[view] for picture in pictures]


@pytest.mark.skipif("ZANFOR_TOOL" not in os.environ, reason="the zanfor tool is not built")
@pytest.mark.parametrize("strength", [0, 5, 10])
@pytest.mark.parametrize("name", CLIPS)
def test_analyze_equals_inspect_json(tmp_path, name, strength):
    frames = clip_frames(name)
    clip = tmp_path / "clip.y4m"
    write_mono_y4m(clip, frames)
    # The clip is untagged Y4M, taken as limited unless pinned to full range.
    run = subprocess.run([os.environ["ZANFOR_TOOL"], "inspect", str(clip), "--range", "full", "--json",
                          "--strength", str(strength)], capture_output=True, text=True, check=True)
    lines = run.stdout.splitlines()
    assert len(lines) == len(frames)
    for number, (frame, line) in enumerate(zip(frames, lines)):
        printed = json.loads(line)
        assert printed.pop("frame") == number
        # What the stream layer adds: the whole frame is judged, and without
        # smoothing the applied parameters are the frame's own.
        assert printed.pop("area") == {"x": 0, "y": 0, "width": frame.shape[1], "height": frame.shape[0]}
        assert printed.pop("scene_cut") in (True, False)
        assert printed.pop("split_point") in (True, False)
        applied = printed.pop("applied")
        result = zanfor.analyze(frame, strength=strength)
        if strength == 0:
            # Nothing changes at strength 0: inspect shows the statistics only.
            assert printed.pop("unchanged") is True
            assert printed["dark_curve"]["mean"] == result["dark_curve"]["mean"]
            assert printed["black_stretch"]["dark_count"] == result["black_stretch"]["dark_count"]
            continue
        assert applied == {
            "dark_curve": {"threshold": printed["dark_curve"]["threshold"], "gain": printed["dark_curve"]["gain"]},
            "black_stretch": {"black_level": printed["black_stretch"]["black_level"],
                              "gain": printed["black_stretch"]["gain"]}}
        # inspect prints the dark mean to 4 decimals.
        result["dark_curve"]["dark_mean"] = round(result["dark_curve"]["dark_mean"], 4)
        assert result == printed, f"frame {number}"


def test_analyze_reads_a_read_only_plane_and_writes_nothing():
    plane = dark_picture(288, 352, seed=5)
    plane.setflags(write=False)
    original = plane.copy()
    assert zanfor.analyze(plane, 7)["strength"] == 7
    numpy.testing.assert_array_equal(plane, original)


@pytest.mark.parametrize("plane, strength, error, words", [
    (numpy.zeros((288, 352), numpy.int8), 5, TypeError, "dtype uint8"),
    (numpy.zeros((288, 352, 1), numpy.uint8), 5, ValueError, "2 dimensions"),
    (numpy.zeros((288, 704), numpy.uint8)[:, 1::2], 5, ValueError, "columns must be contiguous"),
    (numpy.zeros((143, 352), numpy.uint8), 5, ValueError, "height must be 144 to 1088"),
    (numpy.zeros((288, 352), numpy.uint8), 11, ValueError, "strength must be"),
], ids=["int8", "3-D", "strided columns", "height 143", "strength 11"])
def test_analyze_refuses_what_enhance_refuses(plane, strength, error, words):
    with pytest.raises(error, match=words):
        zanfor.analyze(plane, strength)
