#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The filter in the editors built on MLT, each run headless under Xvfb
# against an MLT whose modules are the system's and the built filter's:
#   - Kdenlive reads the effect description and finds the filter's service
#     (it logs "plugin not available" for every effect whose service is
#     missing; none for zanfor);
#   - Shotcut reads the filter folder and adds the filter to its list;
#   - melt renders a small Kdenlive project that uses the filter, and the
#     luma of every frame is the tool's (with the same settings).
#
#   run_editors.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
zanfor=$build/bin/zanfor
module=$(find "$build/mlt" -name libmltzanfor.so | head -1)
metadata=$(dirname "$(find "$build/mlt" -name filter_zanfor.yml | head -1)")
editors=$build/hosts/mlt/editors
system_modules=$(pkg-config --variable=moduledir mlt-framework-7)
system_data=$(pkg-config --variable=mltdatadir mlt-framework-7)
work=$(mktemp -d "${TMPDIR:-/tmp}/zanfor-editors.XXXXXX")
trap 'rm -rf "$work"' EXIT

# MLT_REPOSITORY and MLT_DATA replace MLT's whole module set: the system's
# modules and data, with the filter's beside them.
mkdir -p "$work/repository" "$work/data"
ln -s "$system_modules"/* "$work/repository/"
ln -s "$module" "$work/repository/"
ln -s "$system_data"/* "$work/data/"
ln -s "$metadata" "$work/data/zanfor"
export MLT_REPOSITORY=$work/repository MLT_DATA=$work/data
# Each editor keeps its settings and its temporary files (Kdenlive's
# "crashed on last startup" lock, left by an editor that was stopped) here.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
mkdir -p "$XDG_DATA_HOME/kdenlive/effects"
cp "$editors/kdenlive/zanfor.xml" "$XDG_DATA_HOME/kdenlive/effects/"

# An editor runs until it is stopped: each gets a fixed time to start and
# read its effects (long enough for a loaded machine), then its log is read.
run_for() {
    local seconds=$1 log=$2
    shift 2
    timeout --kill-after=5 "$seconds" dbus-run-session -- xvfb-run -a "$@" >"$log" 2>&1 || true
}

echo "--- Kdenlive"
run_for 90 "$work/kdenlive.log" kdenlive
if ! grep -q "plugin not available" "$work/kdenlive.log"; then
    tail -30 "$work/kdenlive.log" || true
    echo "Kdenlive did not get to reading its effects" >&2
    exit 1
fi
if grep -q 'plugin not available: "zanfor"' "$work/kdenlive.log"; then
    echo "Kdenlive: the zanfor effect's service is not available" >&2
    exit 1
fi
echo "Kdenlive read the effect and found its service"

echo "--- Shotcut"
# Shotcut reads its filters from ../share/shotcut/qml beside its program,
# so it runs as a copy with a qml folder of the system's entries and the
# filter's folder beside the system's filters.
mkdir -p "$work/shotcut/bin" "$work/shotcut/share/shotcut/qml/filters"
cp "$(command -v shotcut)" "$work/shotcut/bin/"
for entry in "$(dirname "$(readlink -f "$(command -v shotcut)")")"/../share/shotcut/*; do
    [ "$(basename "$entry")" = qml ] || ln -s "$(readlink -f "$entry")" "$work/shotcut/share/shotcut/"
done
qml=$(readlink -f "$(dirname "$(command -v shotcut)")/../share/shotcut/qml")
for entry in "$qml"/*; do
    [ "$(basename "$entry")" = filters ] || ln -s "$entry" "$work/shotcut/share/shotcut/qml/"
done
ln -s "$qml"/filters/* "$work/shotcut/share/shotcut/qml/filters/"
cp -r "$editors/shotcut/zanfor" "$work/shotcut/share/shotcut/qml/filters/"
run_for 90 "$work/shotcut.log" "$work/shotcut/bin/shotcut"
if ! grep -q 'added filter "Contrast enhancement (Zanfor)"' "$work/shotcut.log"; then
    grep -i "zanfor\|filter" "$work/shotcut.log" | tail -20 || true
    echo "Shotcut did not add the filter to its list" >&2
    exit 1
fi
echo "Shotcut added the filter to its list"

echo "--- melt renders a Kdenlive project that uses the filter"
"$zanfor" demo "$work/demo" --frames 6 >/dev/null
cat >"$work/project.kdenlive" <<XML
<?xml version="1.0" encoding="utf-8"?>
<mlt LC_NUMERIC="C" producer="main_bin" version="7.12.0">
 <profile width="720" height="576" frame_rate_num="25" frame_rate_den="1" progressive="1"
          sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="5" display_aspect_den="4"
          colorspace="601"/>
 <producer id="clip" in="0" out="5">
  <property name="resource">$work/demo/scene.y4m</property>
  <property name="mlt_service">avformat</property>
  <property name="kdenlive:clipname">scene</property>
 </producer>
 <playlist id="main_bin">
  <property name="kdenlive:docproperties.version">1.04</property>
  <entry producer="clip" in="0" out="5"/>
 </playlist>
 <producer id="clip_on_track" in="0" out="5">
  <property name="resource">$work/demo/scene.y4m</property>
  <property name="mlt_service">avformat</property>
  <filter id="enhance">
   <property name="mlt_service">zanfor</property>
   <property name="kdenlive_id">zanfor</property>
   <property name="mode">dark-curve</property>
   <property name="strength">7</property>
   <property name="range">full</property>
  </filter>
 </producer>
 <playlist id="track">
  <entry producer="clip_on_track" in="0" out="5"/>
 </playlist>
 <tractor id="timeline" in="0" out="5">
  <track producer="track"/>
 </tractor>
</mlt>
XML
melt "$work/project.kdenlive" -consumer "avformat:$work/melt.y4m" pix_fmt=yuv420p mlt_image_format=yuv420p \
    >"$work/melt.log" 2>&1 || { tail -20 "$work/melt.log"; exit 1; }
"$zanfor" enhance "$work/demo/scene.y4m" "$work/tool.y4m" --mode dark-curve --strength 7 --range full -q
# Luma of each frame: the first width x height bytes after each FRAME line.
python3 - "$work/melt.y4m" "$work/tool.y4m" <<'PYTHON'
import sys

def luma_frames(path):
    data = open(path, "rb").read()
    header, _, rest = data.partition(b"\n")
    fields = {f[:1]: f[1:] for f in header.split()}
    width, height = int(fields[b"W"]), int(fields[b"H"])
    frames, at = [], 0
    while at < len(rest):
        end = rest.index(b"\n", at)
        assert rest[at:end].startswith(b"FRAME"), "not a frame header"
        frames.append(rest[end + 1:end + 1 + width * height])
        at = end + 1 + width * height * 3 // 2
    return frames

melt, tool = luma_frames(sys.argv[1]), luma_frames(sys.argv[2])
assert len(melt) == len(tool) == 6, (len(melt), len(tool))
for number, (a, b) in enumerate(zip(melt, tool)):
    assert a == b, f"frame {number}: the project's luma differs from the tool's"
print("the project's luma is the tool's on all 6 frames")
PYTHON
