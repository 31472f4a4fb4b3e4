#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

fuzz_contrast_enhance input: flags, width, height, stride (or pad), mode,
strength as little-endian 32-bit values, then samples. Unless both low
flag bits are clear the sizes are folded: width = 176 + w % 1745,
height = 144 + h % 945 (flag bits 0x02) or 144 + h % 9 (0x01, 0x03), and
stride = width + pad % 65 (or % 4097 with flag 0x08).

fuzz_stream input: described at the top of fuzz/fuzz_stream.cpp; the
helpers below write its settings and frames.

fuzz_media_readers input: a flags byte (0x01 read from a pipe, 0x02 raw
YUV with the layout (flags >> 2) & 7: 4:2:0, 4:2:2, 4:4:4, grey, 4:1:1,
4:4:4 with alpha), for raw YUV two size bytes, then the file's bytes.
"""
import os
import random
import struct
import zlib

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


FROM_PIPE, RAW = 0x01, 0x02
CHROMA_SAMPLES = {"420jpeg": 2 * 88 * 72, "422": 2 * 88 * 144, "444": 2 * 176 * 144, "mono": 0,
                  "411": 2 * 44 * 144, "444alpha": 3 * 176 * 144}


def png(width, height, colour_type, channels, trailing=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes((x * 7 + y) % 256 for x in range(width * channels)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b"") + trailing)


def y4m(colour, frames=1, frame_line=b"FRAME\n", extra=b" F25:1 Ip A1:1"):
    luma = bytes((x + 3 * y) % 256 for y in range(144) for x in range(176))
    chroma = bytes(range(128, 192)) * (CHROMA_SAMPLES[colour] // 64)
    header = b"YUV4MPEG2 W176 H144" + extra + b" C" + colour.encode() + b"\n"
    return header + (frame_line + luma + chroma) * frames


def media_seeds():
    pgm_samples = bytes(range(256)) * 99
    y4m_420 = y4m("420jpeg", frames=2)
    return {
        "y4m_420jpeg_two_frames": bytes([0]) + y4m_420,
        "y4m_420jpeg_pipe": bytes([FROM_PIPE]) + y4m_420,
        "y4m_422": bytes([0]) + y4m("422"),
        "y4m_444": bytes([0]) + y4m("444"),
        # Larger than InputFile's buffer, so that later frames are read by position.
        "y4m_444_four_frames": bytes([0]) + y4m("444", frames=4),
        "y4m_mono_frame_parameters": bytes([0]) + y4m("mono", frames=2, frame_line=b"FRAME Ip XZANFOR=1\n"),
        "y4m_header_only": bytes([0]) + b"YUV4MPEG2 W176 H144 C420\n",
        # A stream of no frames joined before another (cat of an empty one).
        "y4m_empty_stream_joined": bytes([0]) + b"YUV4MPEG2 W176 H144 C422\n" + y4m("420jpeg"),
        # Two streams joined with cat, the second of another layout.
        "y4m_streams_joined": bytes([0]) + y4m("420jpeg") + y4m("444"),
        "y4m_truncated_frame": bytes([0]) + y4m("420jpeg")[:-100],
        "y4m_missing_frame_marker": bytes([0]) + y4m("mono").replace(b"FRAME", b"FRAMX"),
        "y4m_odd_width_420": bytes([0]) + b"YUV4MPEG2 W177 H144 C420jpeg\nFRAME\n",
        "y4m_ten_bits": bytes([0]) + b"YUV4MPEG2 W176 H144 C420p10\n",
        "y4m_bad_ratio": bytes([0]) + b"YUV4MPEG2 W176 H144 F25 C444\n",
        "pgm_comment": bytes([0]) + b"P5\n# made for the fuzzer\n176 144\n255\n" + pgm_samples,
        "pgm_comment_pipe": bytes([FROM_PIPE]) + b"P5 176\n#c\n144 255 " + pgm_samples,
        "pgm_trailing_data": bytes([0]) + b"P5 176 144 255\n" + pgm_samples + b"\n",
        "pgm_16_bit": bytes([0]) + b"P5 176 144 65535\n" + pgm_samples[:200],
        "pgm_ascii": bytes([0]) + b"P2 176 144 255\n0 1 2\n",
        "raw_420_two_frames": bytes([RAW, 6, 4]) + bytes(range(256)) * 297,
        # Five writes of 25344 bytes take 33 pages of a pipe, not 31.
        "raw_gray_five_frames_pipe": bytes([FROM_PIPE | RAW | 3 << 2, 6, 4]) + bytes(range(256)) * 495,
        "raw_gray_pipe_truncated": bytes([FROM_PIPE | RAW | 3 << 2, 6, 4]) + bytes(30000),
        "unknown_format": bytes([0]) + b"GIF89a",
        "y4m_411": bytes([0]) + y4m("411"),
        "y4m_444alpha_pipe": bytes([FROM_PIPE]) + y4m("444alpha"),
        "y4m_odd_420": bytes([0]) + b"YUV4MPEG2 W177 H145 C420jpeg\nFRAME\n" + bytes(177 * 145 + 2 * 89 * 73),
        "raw_411": bytes([RAW | 4 << 2, 6, 4]) + bytes(range(256)) * 130,
        "ppm": bytes([0]) + b"P6\n176 144\n255\n" + bytes(range(256)) * 297,
        "ppm_pipe_trailing": bytes([FROM_PIPE]) + b"P6 176 144 255\n" + bytes(range(256)) * 297 + b"x",
        "png_grey": bytes([0]) + png(176, 144, 0, 1),
        "png_rgba_pipe": bytes([FROM_PIPE]) + png(176, 144, 6, 4),
        "png_trailing": bytes([0]) + png(176, 144, 2, 3, trailing=b"more"),
    }


PROCESS, SPLIT, PUSH, REAPPLY, DAMAGE, GARBAGE, RESET, SETTINGS, FINISH, ELSEWHERE = range(10)
STRAY = 0x80


def settings(mode=2, strength=5, smooth=0, area=0, edges=0, range_=0, lookahead=0):
    """The 7 settings bytes of fuzz_stream; pass STRAY | n for a value
    outside a setting's rule."""
    return bytes([mode - 1 if mode in (1, 2) else mode, strength, smooth, area, edges, range_, lookahead])


def frame(width=176, height=144, pad=0, bits=8, large=False, trailing=False, limited=False, interlaced=False,
          content=0, bars=0):
    """The 11 frame bytes of fuzz_stream: small frames are 176 + w % 200
    by 144 + h % 120, large ones 176 + w % 1755 by 144 + h % 949; the
    stride is the row's bytes - 1 + pad % 42."""
    w, h = width - 176, height - 144
    assert (w < 200 and h < 120) or large
    depth = 0 if bits == 8 else (0x38 | (bits - 9))
    flags = (0x44 if limited else 0) | (0x88 if interlaced else 0) | (0x10 if trailing else 0)
    return bytes([15 if large else 0, w & 0xFF, w >> 8, h & 0xFF, h >> 8, pad, depth, flags,
                  content & 0xFF, content >> 8, bars])


def stream_seeds():
    rng = random.Random(7)
    dark = bytes(rng.randrange(48) for _ in range(997))
    noise = bytes(rng.randrange(256) for _ in range(1009))
    bars_on_off = b"".join(bytes([PROCESS]) + frame(356, 200, pad=1, content=i, bars=(1 | 10 << 2) if i % 3 else 0)
                           for i in range(8))
    return {
        "process_library": settings(1, 7, 0, 0, 1) + b"".join(bytes([PROCESS]) + frame(content=i) for i in range(4))
        + dark,
        "split_smoothed": settings(2, 8, 5, 1, 0) + b"".join(bytes([SPLIT]) + frame(353, 145, pad=41, content=i)
                                                              for i in range(6)) + noise,
        "bars_on_and_off": settings(2, 9, 4, 1, 0) + bars_on_off + dark,
        "pillarbox": settings(1, 10, 3, 1, 0) + b"".join(bytes([SPLIT]) + frame(370, 150, bars=2 | 12 << 2)
                                                         for _ in range(4)) + dark,
        "reset_and_settings": settings(2, 5, 8) + bytes([PROCESS]) + frame() + bytes([RESET, PROCESS]) + frame(200, 150)
        + bytes([SETTINGS]) + settings(1, 3, 2, 0, 1) + bytes([PROCESS]) + frame(200, 150) + bytes([SETTINGS])
        + settings(STRAY | 1, STRAY | 2, STRAY, STRAY | 3, STRAY, STRAY | 1, STRAY) + bytes([SPLIT]) + frame()
        + noise,
        "stray_settings_each": b"".join(bytes([SETTINGS]) + settings(**{k: STRAY | 5})
                                        for k in ("mode", "strength", "smooth", "area", "edges", "range_",
                                                  "lookahead")).join([settings(), bytes([PROCESS]) + frame()])
        + dark,
        "damaged_plans": settings(1, 6) + bytes([SPLIT]) + frame(300, 200) + b"".join(
            bytes([DAMAGE, i, 1 << (i % 8)]) for i in range(0, 49, 3)) + bytes([DAMAGE, 5, 0]) + dark,
        "garbage_and_stale": settings() + bytes([GARBAGE]) + noise[:16] + bytes([SPLIT]) + frame(250, 160)
        + bytes([ELSEWHERE]) + frame(250, 160, content=9) + bytes([ELSEWHERE]) + frame(251, 160) + bytes([REAPPLY])
        + dark,
        "short_stride_and_depths": settings() + bytes([PROCESS]) + frame(pad=0) + bytes([PROCESS])
        + frame(200, 150, pad=0, bits=10) + bytes([PUSH]) + frame(200, 150, pad=3, bits=16, limited=True)
        + bytes([PROCESS]) + frame(180, 150, pad=2, limited=True, interlaced=True) + noise,
        "lookahead_push_pop": settings(2, 7, 6, 0, 0, 0, 1) + b"".join(bytes([PUSH]) + frame(content=i)
                                                                      for i in range(6)) + bytes([FINISH, PUSH])
        + frame() + dark,
        "largest_frames": settings(1, 5) + bytes([PROCESS]) + frame(1920, 1088, large=True, trailing=True)
        + bytes([PROCESS]) + frame(1930, 1092, large=True) + noise,
        "wide_grid_edges": settings(2, 10, 0, 0, 0) + b"".join(bytes([SPLIT]) + frame(w, 144 + w % 100, pad=w % 41,
                                                                                       trailing=w % 2 == 1)
                                                               for w in (352, 353, 359, 361, 375)) + noise,
    }


for target, seeds in (("fuzz_contrast_enhance", contrast_seeds()), ("fuzz_version", version_seeds()),
                      ("fuzz_media_readers", media_seeds()), ("fuzz_stream", stream_seeds())):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
