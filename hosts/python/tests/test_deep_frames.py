# SPDX-License-Identifier: BSD-2-Clause
"""zanfor on today's video: uint16 planes of 9 to 16 bits, planes above the
library's size, limited range and interlaced frames, through enhance and
Stream, checked against the zanfor tool (the same stream layer through
another front end) and against the rules' own consequences."""
import os
import subprocess

import numpy
import pytest

import zanfor
from conftest import dark_picture


def enlarged(plane, k):
    return numpy.repeat(numpy.repeat(plane, k, axis=0), k, axis=1)


def swap_fields(plane):
    swapped = plane.copy()
    swapped[0::2], swapped[1::2] = plane[1::2], plane[0::2]
    return swapped


def words(plane, bits, alignment):
    """8-bit samples as words of a depth: v << (bits - 8), in the top bits
    of the word for high alignment."""
    shift = bits - 8 + (16 - bits if alignment == "high" else 0)
    return plane.astype(numpy.uint16) << shift


def through_tool(tmp_path, plane, raw_format, mode, strength):
    """The luma of a plane after the zanfor tool on it as raw video of the
    given format, with neutral chroma where the format has some."""
    height, width = plane.shape
    chroma = 0 if raw_format.startswith("gray") else ((width + 1) // 2) * ((height + 1) // 2) * 2
    source, target = tmp_path / "in.yuv", tmp_path / "out.yuv"
    source.write_bytes(numpy.ascontiguousarray(plane).tobytes() + bytes(chroma * plane.itemsize))
    subprocess.run([os.environ["ZANFOR_TOOL"], "enhance", str(source), str(target), "-q", "--size",
                    f"{width}x{height}", "--format", raw_format, "--mode", str(mode), "--strength", str(strength),
                    "--edges", "library", "--range", "full"], check=True)
    return numpy.frombuffer(target.read_bytes()[:plane.nbytes], plane.dtype).reshape(plane.shape)


# (dtype, bits, alignment, the raw format the tool reads it as, height, width)
FORMATS = [
    (numpy.uint8, None, "low", "gray", 353, 241),
    (numpy.uint16, 10, "low", "gray10le", 241, 353),
    (numpy.uint16, 12, "low", "gray12le", 144, 176),
    (numpy.uint16, None, "low", "gray16le", 241, 353),
    (numpy.uint16, 10, "high", "p010le", 288, 352),
    (numpy.uint16, 16, "high", "p016le", 144, 176),
    (numpy.uint8, None, "low", "gray", 2160, 3840),
    (numpy.uint16, 10, "low", "gray10le", 2160, 3840),
]


@pytest.mark.skipif("ZANFOR_TOOL" not in os.environ, reason="the zanfor tool is not built")
@pytest.mark.parametrize("dtype, bits, alignment, raw_format, height, width", FORMATS,
                         ids=[f"{f[3]}-{f[5]}x{f[4]}" for f in FORMATS])
def test_each_format_is_the_stream_layers(tmp_path, dtype, bits, alignment, raw_format, height, width):
    eight = dark_picture(height, width, seed=11)
    plane = eight if dtype == numpy.uint8 else words(eight, bits or 16, alignment)
    plane = plane + (numpy.arange(width, dtype=dtype) % 3 if dtype == numpy.uint16 and alignment == "low" else 0)
    plane = plane.astype(dtype)
    for mode, strength in ((1, 9), (2, 6)):
        expected = through_tool(tmp_path, plane, raw_format, mode, strength)
        enhanced = plane.copy()
        zanfor.enhance(enhanced, mode, strength, bits=bits, alignment=alignment)
        numpy.testing.assert_array_equal(enhanced, expected)
        streamed = plane.copy()
        zanfor.Stream(mode=mode, strength=strength, edges="library").process(streamed, bits=bits,
                                                                             alignment=alignment)
        numpy.testing.assert_array_equal(streamed, expected)
        assert not numpy.array_equal(expected, plane)


# (height, width of F, k, dtype, bits)
ENLARGEMENTS = [(1080, 1920, 2, numpy.uint8, None), (1080, 1920, 2, numpy.uint16, 12),
                (768, 1366, 3, numpy.uint16, 16)]


@pytest.mark.parametrize("height, width, k, dtype, bits", ENLARGEMENTS, ids=str)
def test_enlarged_frame_comes_out_enlarged(height, width, k, dtype, bits):
    small = dark_picture(height, width, seed=12)
    if dtype == numpy.uint16:
        small = words(small, bits, "low") + (numpy.arange(width, dtype=numpy.uint16) % 7)
    large = enlarged(small, k)
    for mode, strength in (("dark-curve", 10), ("black-stretch", 4)):
        small_out, large_out = small.copy(), large.copy()
        zanfor.enhance(small_out, mode, strength, bits=bits)
        zanfor.enhance(large_out, mode, strength, bits=bits)
        numpy.testing.assert_array_equal(large_out, enlarged(small_out, k))
    # And through a smoothing stream, frame by frame.
    small_stream, large_stream = zanfor.Stream(strength=8, smooth=5), zanfor.Stream(strength=8, smooth=5)
    for step in range(3):
        small_out, large_out = (small // (step + 1)).astype(dtype), (large // (step + 1)).astype(dtype)
        small_stream.process(small_out, bits=bits)
        large_stream.process(large_out, bits=bits)
        numpy.testing.assert_array_equal(large_out, enlarged(small_out, k))


@pytest.mark.parametrize("bits", [10, 12, 16])
@pytest.mark.parametrize("alignment", ["low", "high"])
@pytest.mark.parametrize("height, width", [(144, 176), (241, 353)])
def test_shifted_eight_bit_values_come_out_shifted(bits, alignment, height, width):
    eight = dark_picture(height, width, seed=13)
    for mode, strength in ((1, 7), (2, 10)):
        out8 = eight.copy()
        zanfor.enhance(out8, mode, strength)
        deep = words(eight, bits, alignment)
        zanfor.enhance(deep, mode, strength, bits=bits, alignment=alignment)
        numpy.testing.assert_array_equal(deep, words(out8, bits, alignment))
        assert not numpy.array_equal(out8, eight)


@pytest.mark.parametrize("dtype, bits", [(numpy.uint8, None), (numpy.uint16, 10)])
@pytest.mark.parametrize("mode", ["dark-curve", "black-stretch"])
@pytest.mark.parametrize("strength", [5, 10])
def test_limited_range_stays_within_it(dtype, bits, mode, strength):
    shift = (bits or 8) - 8
    plane = ((20 + dark_picture(288, 352, seed=14) % 64).astype(dtype) << shift).astype(dtype)
    limited, full = plane.copy(), plane.copy()
    zanfor.enhance(limited, mode, strength, bits=bits, range="limited")
    zanfor.enhance(full, mode, strength, bits=bits)
    assert limited.min() >= 16 << shift and limited.max() <= 235 << shift
    assert not numpy.array_equal(limited, full)
    # The stream's setting overrides the frame's own range, unless auto.
    streamed = plane.copy()
    plan = zanfor.Stream(mode=mode, strength=strength, range="limited", edges="library").process(streamed, bits=bits)
    numpy.testing.assert_array_equal(streamed, limited)
    assert plan["range"] == "limited"


def test_field_swapped_picture_gets_the_same_map():
    plane = dark_picture(576, 720, seed=15) % 16
    plane[0::2] += 30
    plane[1::2] += 120
    swapped = swap_fields(plane)
    outputs, plans = [], []
    for picture in (plane, swapped):
        out = picture.copy()
        plans.append(zanfor.Stream(mode="dark-curve", strength=10).process(out, interlaced=True))
        outputs.append(out)
    numpy.testing.assert_array_equal(swap_fields(outputs[0]), outputs[1])
    assert plans[0]["applied"] == plans[1]["applied"] and bytes(plans[0]["map"]) == bytes(plans[1]["map"])
    # Read as progressive, every fourth row of a wide frame is of one field.
    one, other = plane.copy(), swapped.copy()
    zanfor.enhance(one, "dark-curve", 10)
    zanfor.enhance(other, "dark-curve", 10)
    assert not numpy.array_equal(swap_fields(one), other)


@pytest.mark.parametrize("shape, dtype, words_of_message", [
    ((144, 8193), numpy.uint8, "plane width must be 176 to 8192 columns, not 8193"),
    ((4353, 176), numpy.uint16, "plane height must be 144 to 4352 rows, not 4353"),
], ids=str)
def test_what_is_still_refused_raises(shape, dtype, words_of_message):
    plane = numpy.full(shape, 40, dtype)
    with pytest.raises(ValueError, match=words_of_message):
        zanfor.enhance(plane)
    with pytest.raises(ValueError, match=words_of_message):
        zanfor.Stream().process(plane)
    assert (plane == 40).all()
