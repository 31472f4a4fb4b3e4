# SPDX-License-Identifier: BSD-2-Clause
"""zanfor.Enhance on what the zanfor tool does not read: 9- to 16-bit
clips, frames larger than the library's largest, _ColorRange and
_FieldBased, against the stream layer called in order through ctypes."""
import array
import random
import unittest

import vapoursynth as vs

from clips import planes_clip, read_plane, scenes, texture
from plugin_session import core
from stream_reference import enhanced

SETTINGS = [{}, {"mode": "dark-curve", "smooth": 5, "active_area": "auto"}]


def deeper(luma, bits):
    """8-bit samples as bits-bit words, the low bits filled from the sample."""
    shift = bits - 8
    return array.array("H", ((v << shift) | (v & ((1 << shift) - 1)) for v in luma)).tobytes()


def chroma_planes(clip_format, width, height, seed):
    rng = random.Random(seed)
    size = (width >> clip_format.subsampling_w) * (height >> clip_format.subsampling_h)
    mask = (1 << clip_format.bits_per_sample) - 1
    if clip_format.bytes_per_sample == 1:
        return [rng.randbytes(size) for _ in range(clip_format.num_planes - 1)]
    return [array.array("H", (rng.getrandbits(16) & mask for _ in range(size))).tobytes()
            for _ in range(clip_format.num_planes - 1)]


class StreamFormatsTest(unittest.TestCase):
    def check(self, format_id, width, height, lumas, settings, props=None, **reference):
        clip_format = core.get_video_format(format_id)
        chroma = chroma_planes(clip_format, width, height, 5)
        clip = planes_clip(core, vs, format_id, width, height, [(y, *chroma) for y in lumas])
        if props:
            clip = core.std.SetFrameProps(clip, **props)
        expected = enhanced(lumas, width, height, clip_format.bits_per_sample, settings, **reference)
        out = core.zanfor.Enhance(clip, **settings)
        for n, frame in enumerate(out.frames()):
            self.assertEqual(read_plane(frame, 0), expected[n], f"luma of frame {n}")
            for plane in range(1, clip_format.num_planes):
                self.assertEqual(read_plane(frame, plane), chroma[plane - 1], f"plane {plane} of frame {n}")
        self.assertNotEqual(expected[3], lumas[3])
        return expected

    def test_deep_samples(self):
        video = scenes()
        for format_id, bits in [(vs.YUV420P10, 10), (vs.GRAY16, 16), (vs.YUV444P12, 12), (vs.YUV422P9, 9)]:
            lumas = [deeper(y, bits) for y, _, _ in video.frames]
            for settings in SETTINGS:
                with self.subTest(format=core.get_video_format(format_id).name, **settings):
                    self.check(format_id, video.width, video.height, lumas, settings)

    def test_frames_larger_than_the_librarys(self):
        width, height = 2568, 1450
        picture = texture(width, height, 9)
        lumas = [picture.translate(bytes(min(255, 20 + v * (120 + 9 * (n % 3)) // 255) for v in range(256)))
                 for n in range(6)]
        for settings in SETTINGS:
            with self.subTest(**settings):
                self.check(vs.YUV420P8, width, height, lumas, settings)

    def test_lookahead_in_any_order(self):
        # Each plan waits for the frames after it: asked for backwards, every
        # frame still gets the plan of one run in order.
        video = scenes()
        lumas = [y for y, _, _ in video.frames]
        settings = {"smooth": 9, "lookahead": "on", "active_area": "auto"}
        self.check(vs.YUV420P8, video.width, video.height, lumas, settings)
        clip = core.zanfor.Enhance(planes_clip(core, vs, vs.GRAY8, video.width, video.height, [(y,) for y in lumas]),
                                   **settings)
        backward = [read_plane(clip.get_frame(n), 0) for n in reversed(range(len(lumas)))][::-1]
        self.assertEqual(backward, enhanced(lumas, video.width, video.height, 8, settings))

    def test_range_and_fields_from_frame_properties(self):
        video = scenes()
        lumas = [y for y, _, _ in video.frames[:12]]
        size = (video.width, video.height)
        limited = self.check(vs.YUV420P8, *size, lumas, {}, {"_ColorRange": 1}, frame_range="limited")
        full = self.check(vs.YUV420P8, *size, lumas, {"range": "full"}, {"_ColorRange": 1}, frame_range="full")
        self.assertNotEqual(limited, full)
        self.check(vs.YUV420P8, *size, lumas, {"range": "limited"}, {"_ColorRange": 0}, frame_range="limited")
        self.check(vs.YUV420P8, *size, lumas, {"smooth": 3}, {"_FieldBased": 2}, interlaced=True)
        self.check(vs.YUV420P8, *size, lumas, {"smooth": 3}, {"_FieldBased": 0}, interlaced=False)


if __name__ == "__main__":
    unittest.main()
