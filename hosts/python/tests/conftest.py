# SPDX-License-Identifier: BSD-2-Clause
"""Fixtures of the zanfor package's tests: planes, and the library itself
called through ctypes as the reference the package must match.

The tests run against the build tree (CTest names the library and the
files they need in ZANFOR_* variables) or against an installed package
(a wheel), whose copy of the library lies beside its module."""
import ctypes
import os
import pathlib
import sys

import numpy
import pytest

# The refusal cases' reader, shared with the other Python front ends' tests.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "stream" / "tests"))
from front_end_refusals import front_end_refusals  # noqa: E402,F401


class Library:
    """ContrastEnhanceInterface and pp_GetVersion, called directly."""

    def __init__(self, path):
        self._lib = ctypes.CDLL(path)
        self._lib.ContrastEnhanceInterface.restype = ctypes.c_uint8
        self._lib.ContrastEnhanceInterface.argtypes = [ctypes.c_void_p] + [ctypes.c_uint32] * 5
        self._lib.pp_GetVersion.restype = ctypes.c_uint8

    def enhanced(self, plane, mode, strength):
        """A compact copy of plane after the library's call on it."""
        result = numpy.ascontiguousarray(plane).copy()
        height, width = result.shape
        status = self._lib.ContrastEnhanceInterface(result.ctypes.data, width, width, height, mode, strength)
        assert status == 0
        return result

    def version(self):
        text = ctypes.create_string_buffer(21)
        assert self._lib.pp_GetVersion(text) == 0
        return text.value.decode("ascii")


def library_path():
    if "ZANFOR_LIBRARY" in os.environ:
        return os.environ["ZANFOR_LIBRARY"]
    import zanfor
    return str(next(pathlib.Path(zanfor.__file__).parent.glob("libZanfor_RizAzerIdez.so.*")))


@pytest.fixture(scope="session")
def library():
    return Library(library_path())


def dark_picture(height, width, seed):
    """A dark gradient with noise: both modes change most of its samples."""
    rng = numpy.random.default_rng(seed)
    ramp = numpy.linspace(0, 160, width)[None, :] * numpy.linspace(0.3, 1.0, height)[:, None]
    noise = rng.integers(0, 24, size=(height, width))
    return numpy.clip(ramp + noise, 0, 255).astype(numpy.uint8)


def processed_as_planned(stream, frame):
    """stream.process(frame), checked: inside the plan's area each sample is
    the plan's map of what it held, outside it the frame is as it was. The
    frame is left as it was; returns the plan."""
    before = frame.copy()
    plan = stream.process(frame)
    x, y, width, height = plan["area"]
    inside = numpy.s_[y:y + height, x:x + width]
    numpy.testing.assert_array_equal(frame[inside], plan["map"][before[inside]])
    frame[inside] = before[inside]
    numpy.testing.assert_array_equal(frame, before)
    return plan
