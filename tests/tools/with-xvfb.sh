#!/usr/bin/env bash
# Runs one command on a private virtual display and returns its status.
set -u
. "$(dirname "$0")/xvfb.sh"
start_xvfb || exit 1
trap stop_xvfb EXIT
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
