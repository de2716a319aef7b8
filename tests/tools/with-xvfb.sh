#!/usr/bin/env bash
# Runs one command on a virtual display and returns its status: the shared
# display where CTest's fixture gives one (share_display), else a private one.
set -u
. "$(dirname "$0")/xvfb.sh"
share_display || exit 1
trap stop_xvfb EXIT
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
