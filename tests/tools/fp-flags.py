#!/usr/bin/env python3
"""fp-flags.py COMPILE_COMMANDS [FLAG...]: every source file of the project
in the compile database is compiled with the world's floating-point flags
(-ffp-contract=off -fno-fast-math unless FLAGs are given), which
quarrow_fp carries; a target that does not link it shows up here. Only the
swap counter preloaded by the benchmarks (bench/swapcount) does no
arithmetic of the world's and is left out."""
import json
import os
import shlex
import sys

if len(sys.argv) < 2:
    sys.exit("usage: fp-flags.py COMPILE_COMMANDS [FLAG...]")
flags = sys.argv[2:] or ["-ffp-contract=off", "-fno-fast-math"]
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
with open(sys.argv[1]) as f:
    entries = json.load(f)
missing = []
checked = 0
for entry in entries:
    source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if not source.startswith(root + os.sep) or "/bench/swapcount/" in source:
        continue
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    checked += 1
    lacking = [flag for flag in flags if flag not in words]
    if lacking:
        missing.append("%s: no %s" % (os.path.relpath(source, root), " ".join(lacking)))
if checked == 0:
    sys.exit("FAIL: no source file of the project in " + sys.argv[1])
if missing:
    print("FAIL: compiled without the world's floating-point flags:", file=sys.stderr)
    print("\n".join(missing), file=sys.stderr)
    sys.exit(1)
print("fp-flags: %d compilations, each with %s" % (checked, " ".join(flags)))
