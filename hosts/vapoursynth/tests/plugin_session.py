# SPDX-License-Identifier: BSD-2-Clause
"""What the plugin's tests share: the core with the plugin autoloaded from
the build tree, and the zanfor tool as the reference for the bytes."""
import os
import pathlib
import subprocess

import vapoursynth as vs

core = vs.core
TOOL = os.environ["ZANFOR_TOOL"]

# An installed copy autoloaded first would be tested instead of the build's.
_loaded = pathlib.Path(core.zanfor.plugin_path).parent
assert _loaded == pathlib.Path(os.environ["VAPOURSYNTH_EXTRA_PLUGIN_PATH"]), (
    f"the zanfor plugin was loaded from {_loaded}, not from the build tree: remove that copy")


def tool_options():
    """The stream options `zanfor enhance` takes, by their keys."""
    usage = subprocess.run([TOOL, "enhance", "--help"], capture_output=True, text=True, check=True).stdout
    return {word[2:].replace("-", "_") for word in usage.split() if word.startswith("--")}


# Comparisons pin on both sides what the two may default differently: the
# range (a clip made here carries no _ColorRange; the tool's frames are
# full) and the look-ahead (the tool's default may be on, for files).
PINNED = {"range": "full", "lookahead": "off"}


def tool_takes(settings):
    """Whether the tool accepts these settings (a look-ahead it cannot run
    is a usage error, exit status 2)."""
    args = [TOOL, "enhance", "-", "-", "--quiet"]
    for key, value in settings.items():
        args += ["--" + key.replace("_", "-"), str(value)]
    return subprocess.run(args, input=b"", capture_output=True).returncode != 2


def tool_enhanced(source_path, output_path, settings):
    """The tool's output file for these plugin settings."""
    known = tool_options()
    args = [TOOL, "enhance", str(source_path), str(output_path), "--quiet"]
    for key, value in {**PINNED, **settings}.items():
        if key in known:
            args += ["--" + key.replace("_", "-"), str(value)]
        else:
            assert key in PINNED, f"the tool has no --{key}"
    subprocess.run(args, check=True)
    return output_path.read_bytes()
