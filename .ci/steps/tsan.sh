#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The tests labelled concurrency (the library's, the stream layer's, the
# tool's pipeline, the Python module's and the OBS filter's threads), built
# with ThreadSanitizer. The GStreamer element's thread test is labelled
# concurrency-glib instead and runs in the other builds only: the locks of
# the uninstrumented GLib are invisible to ThreadSanitizer (docs/reliability.md).
set -euo pipefail
cmake --workflow --preset tsan
