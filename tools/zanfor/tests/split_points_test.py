# SPDX-License-Identifier: BSD-2-Clause
"""zanfor scenes and zanfor enhance --frames: a clip enhanced in chunks
between its split points, joined, gives the bytes of one whole run, for a
table of clips and settings; and a split one frame off a cut does not."""
import json
import os
import pathlib
import subprocess
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from scene_clips import clip_folder, clips, frames_of  # noqa: E402

TOOL = os.environ["ZANFOR_TOOL"]

SETTINGS = [
    [],  # every frame judged alone
    ["--mode", "dark-curve", "--range", "limited", "--smooth", "3"],
    ["--smooth", "5"],
    ["--smooth", "12"],
    ["--smooth", "6", "--active-area", "auto"],
    ["--mode", "dark-curve", "--smooth", "8", "--edges", "library"],
    ["--smooth", "4", "--range", "limited"],
    ["--smooth", "9", "--lookahead", "off"],
]


def zanfor(*args):
    return subprocess.run([TOOL, *args], check=True, capture_output=True).stdout


class SplitPointsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.clips = clips()
        clip_folder(cls, cls.clips)

    def whole_and_chunked(self, name, settings, splits):
        source = str(self.path / f"{name}.y4m")
        whole = self.path / "whole.y4m"
        zanfor("enhance", source, str(whole), "--quiet", *settings)
        joined = []
        for first, end in zip(splits, splits[1:] + [None]):
            chunk = self.path / f"chunk{first}.y4m"
            frames = f"{first}:{end}" if end is not None else f"{first}:"
            zanfor("enhance", source, str(chunk), "--quiet", "--frames", frames, *settings)
            joined += frames_of(chunk.read_bytes())
        return frames_of(whole.read_bytes()), joined

    def test_chunks_between_split_points_join_to_the_whole_run(self):
        for name, clip in self.clips.items():
            for settings in SETTINGS:
                with self.subTest(clip=name, settings=" ".join(settings)):
                    lines = zanfor("scenes", str(self.path / f"{name}.y4m"), "--json", *settings).splitlines()
                    splits = [json.loads(line)["frame"] for line in lines]
                    self.assertEqual(splits[0], 0)
                    self.assertEqual(splits, sorted(set(splits)))
                    self.assertLess(splits[-1], len(clip.lumas))
                    # Frames judged alone may each start a chunk.
                    if not settings:
                        self.assertEqual(splits, list(range(len(clip.lumas))))
                    plain = zanfor("scenes", str(self.path / f"{name}.y4m"), *settings).split()
                    self.assertEqual([int(n) for n in plain], splits)
                    whole, joined = self.whole_and_chunked(name, settings, splits)
                    self.assertEqual(len(joined), len(clip.lumas))
                    differing = [n for n, (a, b) in enumerate(zip(joined, whole)) if a != b]
                    self.assertEqual(differing, [], f"frames that differ, split at {splits}")
                    print(f"{name} {' '.join(settings) or 'defaults'}: split points {splits}", file=sys.stderr)

    def test_a_split_one_frame_off_a_cut_changes_the_bytes(self):
        # The second scene of "cuts" starts at frame 10; with smoothing over
        # earlier frames, a run that starts at 11 lacks frame 10 in its
        # window. (A centred window over this steady pan is each frame's
        # own parameters, with or without frame 10.)
        whole, joined = self.whole_and_chunked("cuts", ["--smooth", "5", "--lookahead", "off"], [0, 11])
        self.assertEqual(len(joined), len(whole))
        self.assertFalse(joined[11:] == whole[11:], "a chunk from frame 11 gave the whole run's bytes")

    def test_frames_option(self):
        source = str(self.path / "cuts.y4m")
        out = self.path / "part.y4m"
        zanfor("enhance", source, str(out), "--quiet", "--frames", "3:7")
        self.assertEqual(len(frames_of(out.read_bytes())), 4)
        zanfor("enhance", source, str(out), "--quiet", "--frames", "25:99")
        self.assertEqual(len(frames_of(out.read_bytes())), 5)
        for bad, message in [("7:3", "invalid --frames '7:3'"), ("x", "invalid --frames 'x'"), ("3", "use A:B"),
                             ("40:", "starts at frame 40, after the last one (30 frames)")]:
            with self.subTest(frames=bad):
                run = subprocess.run([TOOL, "enhance", source, str(out), "--frames", bad], capture_output=True,
                                     text=True)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(message, run.stderr)


if __name__ == "__main__":
    unittest.main()
