#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""The manual page and the completion say what the tool's help says.

usage: check_manual.py ZANFOR MAN_PAGE COMPLETION

- the page renders without a warning from man, and names every command and
  every option of every command's help;
- the completion completes commands, each command's options, the names an
  option takes and file names.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import make_manual  # noqa: E402


def rendered(man_page):
    if shutil.which("man") is None:
        print("man is not installed: the page's rendering is not checked")
        return pathlib.Path(man_page).read_text().replace("\\-", "-").replace("\\fB", "").replace("\\fR", "")
    run = subprocess.run(["man", "--warnings", "-l", man_page], capture_output=True, text=True,
                         env=dict(os.environ, MANWIDTH="200", MAN_KEEP_FORMATTING="0"))
    assert run.returncode == 0, run.stderr
    assert run.stderr.strip() == "", "man warns:\n" + run.stderr
    return re.sub(r".\x08", "", run.stdout).replace("\u2010", "-")


def complete(completion, words, files_dir):
    """COMPREPLY for the command line `words`, the last one being completed."""
    script = (f"source {completion}\n"
              f"COMP_WORDS=({' '.join(repr(w) for w in words)})\n"
              f"COMP_CWORD={len(words) - 1}\n"
              "_zanfor\n"
              "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    run = subprocess.run(["bash", "-c", script], capture_output=True, text=True, cwd=files_dir)
    assert run.returncode == 0, run.stderr
    return [line for line in run.stdout.split("\n") if line]


def main():
    zanfor, man_page, completion = sys.argv[1:4]
    top = make_manual.run(zanfor, "--help")
    commands = make_manual.commands_of(top)
    assert commands, "no commands found in the help"
    page = rendered(man_page)
    for command in commands:
        assert re.search(rf"^\s+{command}$", page, re.M), f"no section for {command}"
        for short, name, _, _ in make_manual.parse_help(make_manual.run(zanfor, command, "--help"))[2]:
            assert name in page, f"{command} {name} is not in the manual page"

    with tempfile.TemporaryDirectory() as files:
        pathlib.Path(files, "clip.y4m").write_text("")
        cases = [
            (["zanfor", "en"], ["enhance"]),
            (["zanfor", "enhance", "--mo"], ["--mode"]),
            (["zanfor", "enhance", "--mode", ""], ["dark-curve", "black-stretch"]),
            (["zanfor", "inspect", "--active-area", "a"], ["auto"]),
            (["zanfor", "enhance", "--strength", ""], []),
            (["zanfor", "enhance", "cl"], ["clip.y4m"]),
        ]
        for words, expected in cases:
            got = complete(completion, words, files)
            assert sorted(got) == sorted(expected), f"{words}: {got}, not {expected}"
    print(f"manual page and completion agree with the help of {len(commands)} commands")


if __name__ == "__main__":
    main()
