# SPDX-License-Identifier: BSD-2-Clause
"""zanfor.Enhance in a script run by vspipe, the plugin found by
VapourSynth's autoloading: the Y4M it writes against the zanfor tool's."""
import os
import pathlib
import subprocess
import sys
import unittest

from clips import clip_folder, parse_y4m, scenes
from plugin_session import PINNED, tool_enhanced

SCRIPT = """
import sys
sys.path.insert(0, {tests!r})
import vapoursynth as vs
from clips import parse_y4m, to_clip
source = to_clip(parse_y4m(open({source!r}, "rb").read()), vs.core, vs)
vs.core.zanfor.Enhance(source, **{settings!r}).set_output()
"""


class VspipeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.video = scenes()
        clip_folder(cls, {"source": cls.video})
        # vspipe finds the interpreter through a configuration of its own.
        cls.env = dict(os.environ, XDG_CONFIG_HOME=str(cls.path / "config"))
        subprocess.run([sys.executable, "-m", "vapoursynth", "config"], env=cls.env, check=True,
                       stdout=subprocess.DEVNULL)
        cls.vspipe = pathlib.Path(sys.executable).with_name("vspipe")

    def vspipe_run(self, settings, *options):
        script = self.path / "enhance.vpy"
        script.write_text(SCRIPT.format(tests=str(pathlib.Path(__file__).parent),
                                        source=str(self.path / "source.y4m"), settings={**PINNED, **settings}))
        run = subprocess.run([str(self.vspipe), "-c", "y4m", *options, str(script), "-"], env=self.env,
                             capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
        return parse_y4m(run.stdout)

    def test_output_is_the_tools(self):
        for settings in [{"mode": "dark-curve", "smooth": 4}, {"smooth": 9, "active_area": "auto"}]:
            tool = parse_y4m(tool_enhanced(self.path / "source.y4m", self.path / "tool.y4m", settings))
            for requests in ("1", "16"):
                with self.subTest(requests=requests, **settings):
                    out = self.vspipe_run(settings, "--requests", requests)
                    self.assertEqual(len(out.frames), len(self.video.frames))
                    for n, (y, u, v) in enumerate(out.frames):
                        self.assertEqual(y, tool.frames[n][0], f"luma of frame {n}")
                        self.assertEqual((u, v), self.video.frames[n][1:], f"chroma of frame {n}")

    def test_a_refusal_is_vspipes_error(self):
        script = self.path / "refused.vpy"
        script.write_text("import vapoursynth as vs\n"
                          "vs.core.zanfor.Enhance(vs.core.std.BlankClip(format=vs.RGB24)).set_output()\n")
        run = subprocess.run([str(self.vspipe), "-i", str(script), "-"], env=self.env, capture_output=True,
                             text=True, timeout=60)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Enhance: the clip is RGB24", run.stderr)


if __name__ == "__main__":
    unittest.main()
