#!/usr/bin/env bash
# The README's demo command.
set -euo pipefail
cmake --workflow --preset demo
