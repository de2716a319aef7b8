#!/usr/bin/env bash
# Saved games across processes: each golden demo is saved after a few of its
# passes by one process (quarrow-world save) and continued in another
# (quarrow-world continue), which must end in the unbroken playback's world,
# printed byte for byte the same; and a damaged, cut, foreign or newer save
# is refused with its reason and status 2.
#   save-cli.sh QUARROW_WORLD DEMO...
set -u
world=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
for demo in "$@"; do
  name=$(basename "$demo" .demo)
  "$world" play "$demo" >"$tmp/$name.unbroken" 2>/dev/null
  passes=$(grep -c '^p ' "$demo")
  for n in 1 $((passes / 3)) $((passes - 1)); do
    if ! "$world" save "$demo" "$n" "$tmp/$name.save" 2>"$tmp/err"; then
      fail "$name: save after pass $n: $(cat "$tmp/err")"
      continue
    fi
    if ! "$world" continue "$tmp/$name.save" "$demo" $((n + 1)) >"$tmp/$name.continued" 2>"$tmp/err"; then
      fail "$name: continued after pass $n: $(cat "$tmp/err")"
    elif ! cmp -s "$tmp/$name.unbroken" "$tmp/$name.continued"; then
      fail "$name: continued after pass $n, the world printed differs from the unbroken playback's"
    fi
  done
  echo "$name: continued in a fresh process after passes 1, $((passes / 3)) and $((passes - 1))"
done

# The native save kept with the golden demos (the cross-check continues it on
# every target) still reads, and continues to the demo's end.
kept=$(dirname "$1")/edit-150.save
edit=$(dirname "$1")/edit.demo
if [ -f "$kept" ]; then
  "$world" play "$edit" >"$tmp/edit.unbroken" 2>/dev/null
  "$world" continue "$kept" "$edit" 151 >"$tmp/kept.continued" 2>"$tmp/err" || fail "$kept: $(cat "$tmp/err")"
  cmp -s "$tmp/edit.unbroken" "$tmp/kept.continued" || fail "$kept: continued, the world differs from the unbroken playback's"
  echo "$(basename "$kept"): continues to the end of edit.demo"
else
  fail "no $kept"
fi

# Refusals: the reason names the file and what is wrong.
good=$tmp/good.save
"$world" save "$1" 10 "$good" 2>/dev/null || fail "no save to damage"
size=$(stat -c %s "$good")
head -c $((size / 2)) "$good" >"$tmp/cut.save"
cp "$good" "$tmp/flipped.save"
printf '\x55' | dd of="$tmp/flipped.save" bs=1 seek=$((size / 3)) conv=notrunc status=none
cp "$1" "$tmp/foreign.save"
cp "$good" "$tmp/newer.save"
printf '\x09' | dd of="$tmp/newer.save" bs=1 seek=8 conv=notrunc status=none
while IFS='|' read -r file reason; do
  out=$("$world" continue "$tmp/$file" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "$file: status $status, not 2"
  case $out in
    "quarrow-world: save $tmp/$file: "*"$reason"*) echo "$file: refused: ${out#*: *: }" ;;
    *) fail "$file: the reason was: $out" ;;
  esac
done <<'CASES'
cut.save|cut off
flipped.save|checksum does not match
foreign.save|not a Quarrow save
newer.save|newer Quarrow
missing.save|No such file
CASES
[ "$failed" -eq 0 ] && echo "saves continue across processes"
exit "$failed"
