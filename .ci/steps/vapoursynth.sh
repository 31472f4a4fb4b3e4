#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The VapourSynth plugin against the real core: a virtual environment of a
# Python that VapourSynth's wheels support (3.12 or later) gets the pinned
# vapoursynth package from the Python registry; the plugin is built against
# its headers and tested with its core and vspipe, then installed into the
# environment's autoload folder and loaded from there.
set -euo pipefail
build=build/vapoursynth
vapoursynth_version=81

supported() { "$1" -c 'import sys, venv; sys.exit(sys.version_info < (3, 12))' 2>/dev/null; }
python=""
for candidate in $(command -v python3.13 python3.12 || true) "${PYENV_ROOT:-$HOME/.pyenv}"/versions/3.1[2-9]*/bin/python3; do
    if [ -x "$candidate" ] && supported "$candidate"; then python=$candidate; break; fi
done
if [ -z "$python" ]; then
    echo "vapoursynth: no Python 3.12 or later on this machine for VapourSynth's wheels" >&2
    exit 1
fi
echo "vapoursynth: a virtual environment of $python ($("$python" --version))"

rm -rf "$build"
"$python" -m venv "$build/venv"
"$build/venv/bin/python" -m pip install --quiet --disable-pip-version-check "vapoursynth==$vapoursynth_version"
venv_python=$(pwd)/$build/venv/bin/python

cmake --preset default -B "$build" -DZANFOR_BUILD_HOSTS=OFF -DZANFOR_BUILD_VAPOURSYNTH=ON \
    -DZANFOR_VAPOURSYNTH_PYTHON="$venv_python" -DCMAKE_INSTALL_PREFIX="$(pwd)/$build/prefix"
cmake --build "$build" --parallel 4 --target zanfor_vapoursynth zanfor Zanfor_RizAzerIdez
ctest --test-dir "$build" --output-on-failure -R '^vapoursynth\.'

# Installed with the library it needs, the plugin is autoloaded from the
# package's plugins folder.
for component in Runtime VapourSynth; do cmake --install "$build" --component "$component" >/dev/null; done

env -u VAPOURSYNTH_EXTRA_PLUGIN_PATH "$venv_python" -c '
import vapoursynth as vs
clip = vs.core.zanfor.Enhance(vs.core.std.BlankClip(format=vs.YUV420P8), smooth=2)
assert "_ZanforGain" in clip.get_frame(1).props
print("vapoursynth: the installed plugin loads from", vs.get_plugin_dir())'
