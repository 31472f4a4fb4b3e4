# SPDX-License-Identifier: BSD-2-Clause
"""zanfor.Enhance through VapourSynth's Python API, against the zanfor tool."""
import concurrent.futures
import pathlib
import sys
import unittest

import vapoursynth as vs

from clips import clip_folder, parse_y4m, read_plane, scenes, to_clip
from plugin_session import PINNED, core, tool_enhanced, tool_takes

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "stream" / "tests"))
from front_end_refusals import front_end_refusals  # noqa: E402

# The settings the comparisons run, each against the same clip.
SETTINGS = [
    {},
    {"mode": "dark-curve", "strength": 8},
    {"smooth": 5},
    {"smooth": 7, "active_area": "auto"},
    {"mode": "dark-curve", "smooth": 3, "edges": "library"},
    {"strength": 0, "smooth": 2},
    {"smooth": 9, "lookahead": "on", "active_area": "auto"},
]


class EnhanceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.video = scenes()
        clip_folder(cls, {"source": cls.video})
        cls.clip = to_clip(cls.video, core, vs)

    def enhanced(self, **settings):
        return core.zanfor.Enhance(self.clip, **{**PINNED, **settings})

    def test_luma_is_the_tools_and_chroma_unchanged(self):
        for settings in SETTINGS:
            with self.subTest(**settings):
                if not tool_takes(settings):
                    print(f"not compared, the tool does not take {settings}", file=sys.stderr)
                    continue
                tool = parse_y4m(tool_enhanced(self.path / "source.y4m", self.path / "tool.y4m", settings))
                clip = self.enhanced(**settings)
                for n, frame in enumerate(clip.frames()):
                    self.assertEqual(read_plane(frame, 0), tool.frames[n][0], f"luma of frame {n}")
                    for plane in (1, 2):
                        self.assertEqual(read_plane(frame, plane), self.video.frames[n][plane], f"plane {plane}")
                # Something changed, so that equal bytes mean something.
                if settings.get("strength", 5) > 0:
                    self.assertNotEqual(tool.frames[3][0], self.video.frames[3][0])

    def test_frame_properties(self):
        tagged = core.std.SetFrameProp(self.clip, prop="Marker", intval=7)
        cases = [("black-stretch", "_ZanforBlackLevel", "_ZanforThreshold"),
                 ("dark-curve", "_ZanforThreshold", "_ZanforBlackLevel")]
        for mode, present, absent in cases:
            with self.subTest(mode=mode):
                clip = core.zanfor.Enhance(tagged, mode=mode, smooth=4, active_area="auto", **PINNED)
                props = [dict(f.props) for f in clip.frames()]
                self.assertTrue(all(p["Marker"] == 7 and p["_DurationNum"] == 1 for p in props))
                self.assertTrue(all(present in p and absent not in p and "_ZanforGain" in p for p in props))
                # The cuts: the first frame, the second scene, the flash, the
                # fade, and where the judged rectangle changed (the bars taken
                # as steady, then gone).
                areas = [p["_ZanforActiveArea"] for p in props]
                moved = [n for n in range(1, len(areas)) if areas[n] != areas[n - 1]]
                self.assertTrue(moved and all(12 < n <= 25 for n in moved), moved)
                cuts = [n for n, p in enumerate(props) if p["_ZanforSceneCut"]]
                self.assertEqual(cuts, sorted({0, 12, 24, 25, *moved}))
                self.assertEqual([n for n, p in enumerate(props) if p.get("_SceneChangePrev")], cuts)
                self.assertEqual(props[0]["_ZanforSplitPoint"], 1)
                # The bars of the second scene are found and left alone.
                self.assertEqual(props[0]["_ZanforActiveArea"], [0, 0, 322, 240])
                self.assertEqual(props[20]["_ZanforActiveArea"][1], 24)
        # Judged alone, every frame may start a run and no cut is claimed.
        alone = dict(core.zanfor.Enhance(self.clip).get_frame(5).props)
        self.assertEqual(alone["_ZanforSplitPoint"], 1)
        self.assertNotIn("_ZanforSceneCut", alone)

    def test_any_order_and_threads_give_the_same_bytes(self):
        settings = {"smooth": 6, "active_area": "auto"}
        forward = [read_plane(f, 0) for f in self.enhanced(**settings).frames()]
        count = len(forward)
        backward_clip = self.enhanced(**settings)
        backward = [read_plane(backward_clip.get_frame(n), 0) for n in reversed(range(count))][::-1]
        self.assertEqual(backward, forward)
        # Every frame asked for at once, from several threads, on fresh filters.
        for threads in (1, 3, 8):
            with self.subTest(threads=threads):
                core.num_threads = threads
                clip = self.enhanced(**settings)
                futures = [clip.get_frame_async(n) for n in reversed(range(count))]
                parallel = [read_plane(f.result(), 0) for f in futures][::-1]
                self.assertEqual(parallel, forward)
                with concurrent.futures.ThreadPoolExecutor(4) as pool:
                    clip = self.enhanced(**settings)
                    shuffled = list(pool.map(lambda n: read_plane(clip.get_frame(n), 0), [7, 30, 2, 19, 35, 0]))
                self.assertEqual(shuffled, [forward[n] for n in [7, 30, 2, 19, 35, 0]])
        core.num_threads = 0

    def test_refused_clips_and_settings(self):
        blank = core.std.BlankClip
        clips = [
            (blank(format=vs.RGB24), "RGB24: only GRAY and YUV"),
            (blank(format=vs.GRAYS), "GrayS: the samples must be integers"),
            (blank(format=vs.GRAY8, width=174, height=144), "174x144"),
            (blank(format=vs.YUV420P8, width=4096, height=2160 + 2 * 4352), "4096x"),
            (core.std.Splice([blank(format=vs.GRAY8), blank(format=vs.YUV420P8)], mismatch=True), "constant format"),
        ]
        for clip, message in clips:
            with self.subTest(message=message):
                with self.assertRaisesRegex(vs.Error, "^Enhance: .*" + message):
                    core.zanfor.Enhance(clip)
        settings = [
            ({"mode": "bright"}, "invalid mode 'bright'"),
            ({"strength": 11}, "invalid strength '11'"),
            ({"strength": -1}, "invalid strength '-1'"),
            ({"smooth": 251}, "invalid smooth '251'"),
            ({"active_area": "top"}, "invalid active_area 'top': use full or auto"),
            ({"edges": "none"}, "invalid edges 'none'"),
            ({"range": "tv"}, "invalid range 'tv'"),
            ({"lookahead": "yes"}, "invalid lookahead 'yes'"),
        ]
        for args, message in settings:
            with self.subTest(**args):
                with self.assertRaisesRegex(vs.Error, "^Enhance: " + message):
                    core.zanfor.Enhance(self.clip, **args)
        self.assertEqual(core.zanfor.Enhance(self.clip, mode="1").num_frames, self.clip.num_frames)

    def test_the_front_ends_refusals(self):
        """The cases every front end refuses (stream/tests/front_end_refusals.txt)."""
        for kind, key, value in front_end_refusals():
            with self.subTest(kind=kind, key=key, value=value):
                with self.assertRaises(vs.Error) as refused:
                    core.zanfor.Enhance(self.clip, **{key: value})
                message = str(refused.exception)
                self.assertIn(key, message)
                if kind == "refused":
                    self.assertRegex(message, f"^Enhance: invalid {key} '{value}': use ")

    def test_a_jump_far_past_the_judged_frames_is_refused(self):
        long = core.std.BlankClip(format=vs.GRAY8, width=176, height=144, length=50000)
        clip = core.zanfor.Enhance(long, smooth=3)
        with self.assertRaisesRegex(vs.Error, "frame 49999 needs frames 0 to 49999 judged first"):
            clip.get_frame(49999)
        self.assertIn("_ZanforGain", clip.get_frame(10).props)
        # Judged alone, any frame comes at once.
        self.assertIn("_ZanforGain", core.zanfor.Enhance(long).get_frame(49999).props)


if __name__ == "__main__":
    unittest.main()
