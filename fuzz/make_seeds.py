#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

fuzz_contrast_enhance input: flags, width, height, stride (or pad), mode,
strength as little-endian 32-bit values, then samples. Unless both low
flag bits are clear the sizes are folded: width = 176 + w % 1745,
height = 144 + h % 945 (flag bits 0x02) or 144 + h % 9 (0x01, 0x03), and
stride = width + pad % 65 (or % 4097 with flag 0x08).
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FOLD, FULL, TRAILING, WIDE_PAD, RAW_MODE, RAW_STRENGTH, NULL_BASE = 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0xC0


def plane(flags, width, height, pad, mode, strength, samples):
    if flags & 0x03:
        width, height = width - 176, height - 144
        assert flags & 0x03 == FULL or height < 9
    return struct.pack("<B5I", flags, width, height, pad, mode, strength) + bytes(samples)


def contrast_seeds():
    rng = random.Random(5)
    noise = [rng.randrange(256) for _ in range(509)]
    dark = [rng.randrange(40) for _ in range(251)]
    example_row = [64] * 43 + [116] * 129 + [255] * 4
    return {
        "flat_100_mode1": plane(FOLD, 176, 144, 0, 1, 10, [100]),
        "gain_511_example": plane(FOLD | TRAILING, 176, 144, 0, 1, 10, example_row),
        "largest_mode2": plane(FULL, 1920, 1088, 0, 2, 5, noise),
        "wide_all_255": plane(FOLD | TRAILING, 353, 145, 0, 1, 10, [255]),
        "wide_all_dark_mode2": plane(FOLD, 353, 144, 0, 2, 1, range(19)),
        "odd_width_wide_stride": plane(FULL | WIDE_PAD, 1917, 1087, 4000, 1, 3, dark),
        "grid_columns": plane(FOLD, 360, 148, 7, 1, 10, [100, 240, 240, 240]),
        "all_ones_t2": plane(FOLD | TRAILING, 200, 150, 0, 1, 1, [1]),
        "strength_0": plane(FOLD, 181, 145, 19, 2, 0, noise),
        "strength_0x10a": plane(FULL | RAW_STRENGTH, 640, 480, 0, 2, 0x10A, dark),
        "mode_0x100_rejected": plane(FOLD | RAW_MODE, 176, 144, 0, 0x100, 5, [9]),
        "width_175_rejected": plane(0, 175, 144, 176, 1, 5, [1, 2, 3]),
        "stride_short_rejected": plane(0, 200, 150, 199, 2, 5, [7]),
        "null_base": plane(FOLD | NULL_BASE, 176, 144, 0, 1, 5, [0]),
    }


def version_seeds():
    return {
        "trailing_zeros": bytes([0]),
        "leading_text": bytes([1]) + b"previous content of the buffer, longer than 21 bytes",
        "null": bytes([7]),
    }


for target, seeds in (("fuzz_contrast_enhance", contrast_seeds()), ("fuzz_version", version_seeds())):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
