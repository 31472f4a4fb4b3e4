# SPDX-License-Identifier: BSD-2-Clause
"""Fixtures of the zanfor package's tests: planes, and the library itself
called through ctypes as the reference the package must match."""
import ctypes
import os

import numpy
import pytest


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


@pytest.fixture(scope="session")
def library():
    return Library(os.environ["ZANFOR_LIBRARY"])


def dark_picture(height, width, seed):
    """A dark gradient with noise: both modes change most of its samples."""
    rng = numpy.random.default_rng(seed)
    ramp = numpy.linspace(0, 160, width)[None, :] * numpy.linspace(0.3, 1.0, height)[:, None]
    noise = rng.integers(0, 24, size=(height, width))
    return numpy.clip(ramp + noise, 0, 255).astype(numpy.uint8)
