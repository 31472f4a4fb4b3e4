# SPDX-License-Identifier: BSD-2-Clause
"""Contrast enhancement of the 8-bit luma plane of decoded pictures.

    import numpy, zanfor
    luma = numpy.zeros((1080, 1920), numpy.uint8)
    zanfor.enhance(luma, mode="dark-curve", strength=6)   # in place
"""
from ._zanfor import Stream, analyze, enhance, version

__all__ = ["Stream", "analyze", "enhance", "version"]
