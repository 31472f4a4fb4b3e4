# SPDX-License-Identifier: BSD-2-Clause
"""Deeper shadows and wider contrast for the luma plane of decoded pictures
(never brighter): "black-stretch" sets the black level of washed-out or
foggy video, "dark-curve" deepens the regions below the frame's own
threshold.

    import numpy, zanfor
    luma = numpy.zeros((1080, 1920), numpy.uint8)
    zanfor.enhance(luma, mode="dark-curve", strength=6)   # in place
"""
from ._zanfor import Stream, analyze, enhance, version

__all__ = ["Stream", "analyze", "enhance", "version"]
