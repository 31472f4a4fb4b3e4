#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Each installed package used as a user would, on a system that has only
# the packages and what they depend on. Run as root inside that system.
set -euo pipefail
work=$(mktemp -d)
chmod 755 "$work"
cd "$work"
step() { echo "--- $*"; }

step "zanfor: demo, enhance, manual page and completion"
zanfor --version
zanfor demo demo >/dev/null
zanfor enhance demo/scene.y4m out.y4m --mode dark-curve --strength 8 -q
cmp -s demo/scene.y4m out.y4m && { echo "enhance changed nothing" >&2; exit 1; }
grep -q "containers: through" <<<"$(zanfor --version)" || { zanfor --version; echo "no containers" >&2; exit 1; }
zanfor enhance demo/scene.y4m scene.mkv -q
zanfor enhance scene.mkv enhanced.mp4 --mode dark-curve -q
[ -s enhanced.mp4 ]
man --warnings -P cat zanfor >/dev/null
[ -n "$(man -P cat zanfor | grep -- '--smooth')" ]
reply=$(bash -c '. /usr/share/bash-completion/bash_completion; _completion_loader zanfor;
    COMP_WORDS=(zanfor enhance --mode ""); COMP_CWORD=3; _zanfor; echo "${COMPREPLY[*]}"')
[ "$reply" = "dark-curve black-stretch" ] || { echo "completion gave '$reply'" >&2; exit 1; }

step "GStreamer: the element and a pipeline"
# Whole outputs are read before they are searched: grep -q would leave a
# writer to die of SIGPIPE, which pipefail takes for a failure.
grep -q "zanforenhance" <<<"$(gst-inspect-1.0 zanforenhance)"
gst-launch-1.0 -q videotestsrc num-buffers=10 ! video/x-raw,format=I420,width=320,height=240 \
    ! zanforenhance mode=dark-curve strength=7 ! fakesink

step "VLC: the filter on the demo scene, as an unprivileged user"
chmod -R a+rX "$work"
log=$(setpriv --reuid=65534 --regid=65534 --clear-groups -- env HOME=/tmp \
    cvlc --verbose=2 --vout=dummy --aout=dummy --play-and-exit --video-filter=zanfor "$work/demo/scene.y4m" 2>&1)
grep -q "zanfor" <<<"$log" || { echo "$log" | tail -20; echo "cvlc did not load the filter" >&2; exit 1; }

step "MLT: the filter's metadata and a render"
grep -q "identifier: zanfor" <<<"$(melt -query filter=zanfor 2>/dev/null)"
melt demo/scene.y4m -filter zanfor strength=6 -consumer avformat:mlt-out.y4m pix_fmt=yuv420p >/dev/null 2>&1
[ -s mlt-out.y4m ]

step "OBS Studio: the module loads and registers its filter (libobs wants an X display)"
xvfb-run -a python3 - <<'PYTHON'
import ctypes, glob
obs = ctypes.CDLL("libobs.so.0")
obs.obs_startup.restype = ctypes.c_bool
obs.obs_init_module.restype = ctypes.c_bool
obs.obs_source_get_display_name.restype = ctypes.c_char_p
assert obs.obs_startup(b"en-US", None, None), "obs_startup failed"
binary = glob.glob("/usr/lib/*/obs-plugins/zanfor-obs.so")[0]
module = ctypes.c_void_p()
status = obs.obs_open_module(ctypes.byref(module), binary.encode(), b"/usr/share/obs/obs-plugins/zanfor-obs")
assert status == 0, f"obs_open_module: {status}"
assert obs.obs_init_module(module), "obs_init_module failed"
name = obs.obs_source_get_display_name(b"zanfor_filter")
assert name, "the filter is not registered"
print("OBS filter:", name.decode())
PYTHON

step "Python: import and a call"
python3 -c '
import numpy, zanfor
plane = numpy.full((144, 176), 60, numpy.uint8)
zanfor.enhance(plane, "black-stretch", 10)
assert plane[0, 0] != 60
print("zanfor", zanfor.version(), plane[0, 0])'
echo "all packages work"
