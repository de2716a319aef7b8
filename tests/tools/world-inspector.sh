#!/usr/bin/env bash
# The world inspector: wrong use ends with the usage and status 2, a bad step
# is named, and the same walk printed twice is the same, byte for byte; a
# walk that goes away and comes back finds its edit again.
set -u
world=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$world" >/dev/null 2>"$work/err"; status=$?
[ "$status" -eq 2 ] || fail "no arguments: status $status, expected 2"
grep -q "^usage: quarrow-world" "$work/err" || fail "no arguments: no usage on stderr"

"$world" walk "10,0;smooth:3:98:50" >"$work/out" 2>"$work/err"; status=$?
[ "$status" -eq 2 ] || fail "bad step: status $status, expected 2"
grep -q 'step 2, "smooth:3:98:50"' "$work/err" || fail "bad step not named: $(head -n 1 "$work/err")"
[ -s "$work/out" ] && fail "bad step: printed a world anyway"

walk="raise:40:2:50:50;5000,0;0,0;level:3;-20,30"
"$world" walk "$walk" >"$work/a" || fail "walk failed"
"$world" walk "$walk" >"$work/b" || fail "second walk failed"
cmp -s "$work/a" "$work/b" || fail "two runs of the same walk differ"

# Back at the start the raised land is there again. Only the edited cells
# are compared: an edited cell takes no random draws, so the cells generated
# after it in its block come out differently once it is in the store.
"$world" walk "raise:40:2:50:50;5000,0;0,0" >"$work/back" || fail "walk back failed"
"$world" walk "raise:40:2:50:50" >"$work/stay" || fail "edit walk failed"
"$world" startup >"$work/start" || fail "startup failed"
raised() {
  python3 -c 'import json, sys
h = json.load(open(sys.argv[1]))["heights"]
print(" ".join(h[r][c] for r in range(48, 53) for c in range(48, 53)))' "$1"
}
[ "$(raised "$work/back")" = "$(raised "$work/stay")" ] || fail "the raised cells are not found again after walking away"
[ "$(raised "$work/stay")" != "$(raised "$work/start")" ] || fail "the raise changed no height"
# The digests follow the world: a raise moves terrain vertices and changes
# slopes, and leaves the player as it was.
digest() {
  python3 -c 'import json, sys
print(json.load(open(sys.argv[1]))["digests"][sys.argv[2]][sys.argv[3]])' "$@"
}
[ "$(digest "$work/stay" terrain vertices)" != "$(digest "$work/start" terrain vertices)" ] || fail "a raise left the terrain vertex digest as it was"
[ "$(digest "$work/stay" terrain slopes)" != "$(digest "$work/start" terrain slopes)" ] || fail "a raise left the terrain slope digest as it was"
[ "$(digest "$work/stay" player vertices)" = "$(digest "$work/start" player vertices)" ] || fail "a raise changed the player's digest"
echo "world inspector test passed"
