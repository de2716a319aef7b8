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
# A command line it does not take: the first line names what it rejects.
while IFS='|' read -r what expected args; do
  # shellcheck disable=SC2086
  "$world" $args >/dev/null 2>"$work/err"; status=$?
  [ "$status" -eq 2 ] || fail "$what: status $status, expected 2"
  [ "$(head -n 1 "$work/err")" = "quarrow-world: $expected" ] || fail "$what: first line is '$(head -n 1 "$work/err")'"
  grep -q "^usage: quarrow-world" "$work/err" || fail "$what: no usage on stderr"
done <<'TABLE'
no arguments|a command must be given|
an unknown command|unknown command 'fly'|fly
an unknown option|unrecognised option '--fly'|--fly
an argument after startup|unexpected argument 'now'|startup now
a second demo|unexpected argument 'b.demo'|play a.demo b.demo
play alone|play needs a demo file|play
walk alone|walk needs its steps|walk
an argument after --help|unexpected argument 'me'|--help me
TABLE

# The world printed to a full disk (or under a file size limit, SIGXFSZ
# at its default) is not printed: status 5 and one line on stderr.
for args in startup --help --version; do
  "$world" $args >/dev/full 2>"$work/err"; status=$?
  [ "$status" -eq 5 ] || fail "$args to a full disk: status $status, expected 5"
  [ "$(cat "$work/err")" = "quarrow-world: the output could not be written" ] || fail "$args: $(cat "$work/err")"
done
env --default-signal=XFSZ bash -c 'ulimit -f 0; exec "$@"' limited "$world" startup 2>&1 >"$work/limited" |
  cat >"$work/err"
status=${PIPESTATUS[0]}
[ "$status" -eq 5 ] || fail "startup under ulimit -f 0: status $status, expected 5"
[ "$(cat "$work/err")" = "quarrow-world: the output could not be written" ] || fail "under ulimit -f 0: $(cat "$work/err")"

# Asked for, the usage and the version go to stdout with status 0.
"$world" --help >"$work/out" 2>"$work/err"; status=$?
[ "$status" -eq 0 ] || fail "--help: status $status, expected 0"
grep -q "^usage: quarrow-world" "$work/out" || fail "--help: no usage on stdout"
grep -q "quarrow-world play DEMO" "$work/out" || fail "--help does not name play"
[ -s "$work/err" ] && fail "--help writes to stderr: $(cat "$work/err")"
"$world" --version >"$work/out" 2>"$work/err"; status=$?
[ "$status" -eq 0 ] || fail "--version: status $status, expected 0"
grep -Eqx 'quarrow-world [0-9]+\.[0-9]+\.[0-9]+' "$work/out" || fail "--version: $(cat "$work/out")"
[ -s "$work/err" ] && fail "--version writes to stderr: $(cat "$work/err")"
# The manual page names every command the usage names, in its synopsis.
page="$(dirname "$0")/../../data/quarrow-world.6.in"
"$world" --help | sed -n 's/^ *\(usage: \)\{0,1\}quarrow-world \([a-z-]*\).*/\2/p' >"$work/commands"
[ "$(wc -l <"$work/commands")" -ge 5 ] || fail "the usage names too few commands: $(cat "$work/commands")"
sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' "$page" >"$work/synopsis"
while read -r command; do
  roff=$(echo "$command" | sed 's/-/\\-/g')
  grep -qxF ".B quarrow-world $roff" "$work/synopsis" || grep -qxF ".B $roff" "$work/synopsis" ||
    fail "the manual page's synopsis does not name '$command'"
done <"$work/commands"

"$world" walk "10,0;smooth:3:98:50" >"$work/out" 2>"$work/err"; status=$?
[ "$status" -eq 2 ] || fail "bad step: status $status, expected 2"
grep -q 'step 2, "smooth:3:98:50"' "$work/err" || fail "bad step not named: $(head -n 1 "$work/err")"
[ -s "$work/out" ] && fail "bad step: printed a world anyway"

# Steps that cannot be applied, each rejected with the usage and status 2
# before anything is printed: squares past the window's edge, also where the
# edge sum overflows 32 bits, a negative radius, and malformed numbers.
while IFS= read -r step; do
  [ -n "$step" ] || continue
  "$world" walk "$step" >"$work/out" 2>"$work/err"; status=$?
  [ "$status" -eq 2 ] || fail "bad step $step: status $status, expected 2"
  grep -q "^usage: quarrow-world" "$work/err" || fail "bad step $step: no usage on stderr"
  [ -s "$work/out" ] && fail "bad step $step: printed a world anyway"
done <<'STEPS'
smooth:1:2147483647:50
smooth:1:50:2147483647
smooth:2147483647:50:50
raise:2:1:2147483647:2147483647
raise:2:2147483647:50:50
raise:2:-1:50:50
smooth:3:-2147483648:50
smooth:3:2:98
raise:x:1:50:50
2000000010,0
0,-2000000010
2147483640,0
5,0
level:2147483648
level:-1
STEPS

# The steps at the edges it takes, one short of those refused above: the
# largest origins and level, and edit squares touching each side of the
# window. Each prints the world.
while IFS= read -r steps; do
  "$world" walk "$steps" >"$work/out" 2>"$work/err"; status=$?
  [ "$status" -eq 0 ] || fail "walk at the limits $steps: status $status: $(head -n 1 "$work/err")"
  [ -s "$work/out" ] || fail "walk at the limits $steps printed nothing"
done <<'STEPS'
2000000000,-2000000000;level:2147483647;-2000000000,2000000000
smooth:3:96:3;smooth:3:3:96;raise:1:0:0:99;raise:-1:0:99:0;raise:2:49:50:50
STEPS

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
# The start world and one walk, pinned: the world must stay bit for bit what
# players have (these outputs come from the build whose replay digest is
# 568415634cb06458). A change inside generation, editing, meshes or
# placement that the finer tests miss shows here. The digests block came
# later and is left out of the pin (its values follow from the same world).
pin() {
  [ "$(sed '/^"digests":{$/,/^\]},$/d' "$2" | sha256sum | cut -d' ' -f1)" = "$3" ] ||
    fail "$1: the output is not the known world any more"
}
pin "startup" "$work/start" 2be8c7f5deeb93a00d3041777cdce5c90707a813283b488b795dd2b4e87e2154
pin "walk $walk" "$work/a" 6649b2e774e716b6ecd89bdd1f03e63782db86ae6326b9ae00b30ba25f5fad59
echo "world inspector test passed"
