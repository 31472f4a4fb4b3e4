# SPDX-License-Identifier: BSD-2-Clause
"""zanfor.enhance and zanfor.version against the library called directly."""
from concurrent.futures import ThreadPoolExecutor

import numpy
import pytest

import zanfor
from conftest import dark_picture

# (parent height, parent width, the view of it that is enhanced)
PLANES = {
    "smallest": (144, 176, numpy.s_[:, :]),
    "largest": (1088, 1920, numpy.s_[:, :]),
    "odd size, padded rows": (145, 190, numpy.s_[:, :177]),
    "inner view": (800, 1100, numpy.s_[100:700, 37:1001]),
    "every other row": (1152, 720, numpy.s_[::2, :]),
    "last columns": (300, 1930, numpy.s_[2:, 10:]),
}

CALLS = [
    ("dark-curve", 1, 10),
    ("black-stretch", 2, 5),
    (1, 1, 3),
    (numpy.int64(2), 2, numpy.uint8(9)),
]


@pytest.mark.parametrize("mode, mode_number, strength", CALLS, ids=lambda value: repr(value))
@pytest.mark.parametrize("name", PLANES)
def test_view_is_enhanced_in_place_and_nothing_else_changes(library, name, mode, mode_number, strength):
    height, width, view = PLANES[name]
    parent = dark_picture(height, width, seed=len(name))
    expected = parent.copy()
    expected[view] = library.enhanced(parent[view], mode_number, int(strength))
    assert not numpy.array_equal(expected, parent), "the call changes nothing, so the test proves nothing"

    assert zanfor.enhance(parent[view], mode=mode, strength=strength) is None
    numpy.testing.assert_array_equal(parent, expected)


def test_defaults_are_black_stretch_at_strength_5(library):
    plane = dark_picture(288, 352, seed=1)
    expected = library.enhanced(plane, 2, 5)
    zanfor.enhance(plane)
    numpy.testing.assert_array_equal(plane, expected)


def test_strength_0_changes_nothing():
    plane = dark_picture(288, 352, seed=2)
    original = plane.copy()
    zanfor.enhance(plane, mode="dark-curve", strength=0)
    numpy.testing.assert_array_equal(plane, original)


def _plane():
    return dark_picture(200, 400, seed=3)


def _read_only():
    plane = _plane()
    plane.setflags(write=False)
    return plane


# (what is passed as the plane, keyword arguments, error, words of the message)
REFUSALS = {
    "a list": (lambda: _plane().tolist(), {}, TypeError, "numpy.ndarray"),
    "bytes": (lambda: bytes(80000), {}, TypeError, "numpy.ndarray"),
    "float32 samples": (lambda: _plane().astype(numpy.float32), {}, TypeError, "dtype uint8 or uint16"),
    "int16 samples": (lambda: _plane().astype(numpy.int16), {}, TypeError, "dtype uint8 or uint16"),
    "bool samples": (lambda: _plane() > 100, {}, TypeError, "dtype uint8 or uint16"),
    "uint8 of 10 bits": (_plane, {"bits": 10}, ValueError, "bits must be 8 for a uint8 plane, not 10"),
    "uint16 of 8 bits": (lambda: _plane().astype(numpy.uint16), {"bits": 8}, ValueError,
                         "bits must be 9 to 16 for a uint16 plane, not 8"),
    "17 bits": (lambda: _plane().astype(numpy.uint16), {"bits": 17}, ValueError, "bits must be 8 to 16, not 17"),
    "bits text": (_plane, {"bits": "10"}, TypeError, "bits must be None or a whole number"),
    "alignment": (_plane, {"alignment": "middle"}, ValueError, "alignment must be \"low\""),
    "range": (_plane, {"range": "tv"}, ValueError, "range must be auto, full or limited, not 'tv'"),
    "interlaced 1": (_plane, {"interlaced": 1}, TypeError, "interlaced must be True or False"),
    "uint16 every other column": (lambda: numpy.zeros((200, 800), numpy.uint16)[:, ::2], {}, ValueError,
                                  "columns must be contiguous (2 bytes apart)"),
    "one dimension": (lambda: _plane().reshape(-1), {}, ValueError, "2 dimensions"),
    "three dimensions": (lambda: numpy.zeros((200, 400, 3), numpy.uint8), {}, ValueError, "2 dimensions"),
    "width 175": (lambda: _plane()[:, :175], {}, ValueError, "width must be 176 to 8192"),
    "width 8193": (lambda: numpy.zeros((200, 8193), numpy.uint8), {}, ValueError, "width must be 176 to 8192"),
    "height 143": (lambda: _plane()[:143], {}, ValueError, "height must be 144 to 4352"),
    "height 4353": (lambda: numpy.zeros((4353, 200), numpy.uint16), {}, ValueError, "height must be 144 to 4352"),
    "every other column": (lambda: numpy.zeros((200, 800), numpy.uint8)[:, ::2], {}, ValueError,
                           "columns must be contiguous"),
    "column-major": (lambda: numpy.asfortranarray(_plane()), {}, ValueError, "columns must be contiguous"),
    "rows upside down": (lambda: _plane()[::-1], {}, ValueError, "rows must be"),
    "rows overlapping": (lambda: numpy.lib.stride_tricks.as_strided(_plane(), strides=(399, 1)), {}, ValueError,
                         "rows must be"),
    "read-only": (_read_only, {}, ValueError, "read-only"),
    "mode name": (_plane, {"mode": "bright"}, ValueError, "mode must be dark-curve or black-stretch (or 1, 2), not 'bright'"),
    "mode 3": (_plane, {"mode": 3}, ValueError, "mode must be"),
    "mode 0x101": (_plane, {"mode": 0x101}, ValueError, "mode must be"),
    "mode float": (_plane, {"mode": 1.0}, TypeError, "mode must be"),
    "strength 11": (_plane, {"strength": 11}, ValueError, "strength must be 0 (no change) to 10, not 11"),
    "strength -1": (_plane, {"strength": -1}, ValueError, "strength must be"),
    "strength 2**64": (_plane, {"strength": 2**64}, ValueError, "strength must be"),
    "strength float": (_plane, {"strength": 5.0}, TypeError, "strength must be"),
    "strength True": (_plane, {"strength": True}, TypeError, "strength must be"),
}


@pytest.mark.parametrize("name", REFUSALS)
def test_refusal_names_the_rule_and_writes_nothing(name):
    make, arguments, error, words = REFUSALS[name]
    plane = make()
    original = bytes(numpy.asarray(plane).tobytes()) if isinstance(plane, numpy.ndarray) else None
    with pytest.raises(error, match=words.replace("(", r"\(").replace(")", r"\)")):
        zanfor.enhance(plane, **arguments)
    if original is not None:
        assert numpy.asarray(plane).tobytes() == original


def test_threads_give_the_bytes_of_one_thread(library):
    # Neighbouring bands of one array, so a call that strayed outside its own
    # band would show in another's result.
    band = 144
    picture = dark_picture(16 * band, 720, seed=4)
    expected = numpy.concatenate([library.enhanced(picture[i * band:(i + 1) * band], 1 + i % 2, 1 + i % 10)
                                  for i in range(16)])
    with ThreadPoolExecutor(max_workers=8) as pool:
        for _ in pool.map(lambda i: zanfor.enhance(picture[i * band:(i + 1) * band], 1 + i % 2, 1 + i % 10),
                          range(16)):
            pass
    numpy.testing.assert_array_equal(picture, expected)


def test_version_is_the_librarys(library):
    assert zanfor.version() == library.version()
    assert len(zanfor.version()) == 20
