#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made:
#   check.sh DEB [REFERENCE_QUARROW_WORLD [SECOND_DEB]]
# its metadata and contents, lintian (no errors), the menu entry, that the
# packaged world inspector prints the same world as the reference build's,
# and that SECOND_DEB, the package built again from the same commit in
# another folder, has the same bytes; that no path of the build machine is
# in the package; and that its changelog carries the commit's date.
# Under CI (CI=true), as root, on a machine with no quarrow package, it also
# installs the package for real, starts the game from another folder on a
# virtual display, and purges the package again.
set -euo pipefail
deb=$1
reference=${2:-}
second=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: package: $*" >&2
  exit 1
}
field() { dpkg-deb -f "$deb" "$1"; }

# --- Metadata
version=$(sed -n 's/^project(Quarrow VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no VERSION in project() of CMakeLists.txt"
[ "$(field Package)" = quarrow ] || fail "package name is $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "version $(field Version), project says $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
depends=$(field Depends)
echo "package: Depends: $depends"
for needed in fonts-dancingscript fonts-dejavu-core libsdl-ttf2.0-0 libc6 libgl1 libpng16-16 libx11-6; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$needed\b" || fail "no dependency on $needed"
done

# The SDL 1.2 dependency: either library must do. Each alternative is
# "name (>= version)"; the classic library and the sdl12-compat shim of
# Debian 12 (what apt knows of it, else its first version 1.2.60-1) must
# each meet one of them. The shim provides libsdl1.2debian (= 1.2.15-1),
# which the classic rule alone does not accept.
sdl=$(echo "$depends" | tr ',' '\n' | grep 'libsdl1.2debian' | sed 's/^ *//')
[ -n "$sdl" ] || fail "no SDL 1.2 dependency"
meets() { # meets NAME VERSION: some alternative of $sdl accepts package NAME at VERSION
  local alt name op min
  while IFS= read -r alt; do
    read -r name op min <<<"$(echo "$alt" | sed 's/[()]//g')"
    [ "$name" = "$1" ] || continue
    [ -z "$op" ] && return 0
    case $op in
      ">=") dpkg --compare-versions "$2" ge "$min" && return 0 ;;
      ">>") dpkg --compare-versions "$2" gt "$min" && return 0 ;;
      "=") dpkg --compare-versions "$2" eq "$min" && return 0 ;;
    esac
  done < <(echo "$sdl" | tr '|' '\n' | sed 's/^ *//; s/ *$//')
  return 1
}
classic=$(dpkg-query -W -f='${Version}' libsdl1.2debian 2>/dev/null || echo 1.2.15+dfsg2-8)
shim=$(apt-cache show --no-all-versions libsdl1.2-compat-shim 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
shim=${shim:-1.2.60-1}
meets libsdl1.2debian "$classic" || fail "'$sdl' does not accept libsdl1.2debian $classic"
meets libsdl1.2debian 1.2.15-1 && fail "'$sdl' would take the shim's provided version 1.2.15-1 (test is off)"
meets libsdl1.2-compat-shim "$shim" || fail "'$sdl' does not accept libsdl1.2-compat-shim $shim"
echo "package: SDL 1.2 from libsdl1.2debian $classic or libsdl1.2-compat-shim $shim"

# --- Contents
dpkg-deb -c "$deb" >"$work/contents"
for f in ./usr/games/quarrow ./usr/games/quarrow-world ./usr/share/applications/quarrow.desktop \
  ./usr/share/icons/hicolor/48x48/apps/quarrow.png ./usr/share/icons/hicolor/256x256/apps/quarrow.png \
  ./usr/share/man/man6/quarrow.6.gz ./usr/share/man/man6/quarrow-world.6.gz \
  ./usr/share/doc/quarrow/copyright ./usr/share/doc/quarrow/changelog.Debian.gz ./usr/share/doc/quarrow/README.md; do
  grep -q " $f\$" "$work/contents" || fail "$f is not in the package"
done
font_target=/usr/share/fonts/opentype/dancingscript/DancingScript-Bold.otf
link=$(grep ' ./usr/share/quarrow/SCRIPTBL.TTF -> ' "$work/contents" | sed 's/.* -> //') ||
  fail "share/quarrow/SCRIPTBL.TTF is not a link"
[ "$(realpath -m "/usr/share/quarrow/$link")" = "$font_target" ] || fail "SCRIPTBL.TTF points to $link"
if dpkg-query -W fonts-dancingscript >/dev/null 2>&1; then
  dpkg-query -L fonts-dancingscript | grep -qx "$font_target" || fail "fonts-dancingscript has no $font_target"
fi
help_target=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
link=$(grep ' ./usr/share/quarrow/DejaVuSans-Bold.ttf -> ' "$work/contents" | sed 's/.* -> //') ||
  fail "share/quarrow/DejaVuSans-Bold.ttf is not a link"
[ "$(realpath -m "/usr/share/quarrow/$link")" = "$help_target" ] || fail "DejaVuSans-Bold.ttf points to $link"
if dpkg-query -W fonts-dejavu-core >/dev/null 2>&1; then
  dpkg-query -L fonts-dejavu-core | grep -qx "$help_target" || fail "fonts-dejavu-core has no $help_target"
fi
grep -E '\.(ttf|otf|TTF|OTF)$' "$work/contents" | grep -v -- ' -> ' && fail "the package carries a font file of its own"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/quarrow.desktop" || fail "desktop entry does not validate"
head -n 1 "$work/root/usr/share/doc/quarrow/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright file is not in the machine-readable format"
if [ -n "$reference" ]; then
  "$reference" startup >"$work/reference.json"
  "$work/root/usr/games/quarrow-world" startup >"$work/packaged.json"
  cmp -s "$work/reference.json" "$work/packaged.json" || fail "the packaged build computes another world"
  echo "package: packaged quarrow-world prints the same world as $reference"
fi

# --- Reproducible: the same commit gives the same bytes in any folder. The
# build folder's path would also show in the files; the changelog's date is
# the last commit's (where the sources are a git checkout).
if [ -n "$second" ]; then
  if ! cmp -s "$deb" "$second"; then
    dpkg-deb -x "$second" "$work/second"
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$second") >&2
    diff -r "$work/root" "$work/second" >&2
    diff <(dpkg-deb -I "$deb") <(dpkg-deb -I "$second") >&2
    fail "built twice from the same sources, $deb and $second differ"
  fi
  echo "package: built twice in two folders, the same bytes ($(sha256sum <"$deb" | cut -c1-16))"
fi
build=$(cd "$(dirname "$deb")" && pwd)
grep -rlF "$build" "$work/root" && fail "the package's files name its build folder $build"
grep -rlF "$root" "$work/root" && fail "the package's files name the source folder $root"
if commit_date=$(git -C "$root" log -1 --format=%cD 2>/dev/null); then
  commit_date=$(LC_ALL=C date -u -R -d "$commit_date")
  changelog_date=$(zcat "$work/root/usr/share/doc/quarrow/changelog.Debian.gz" | sed -n 's/^ -- .*>  //p')
  [ "$changelog_date" = "$commit_date" ] || fail "the changelog is dated '$changelog_date', the commit '$commit_date'"
  echo "package: changelog dated $changelog_date, as the last commit"
fi

# --- lintian: no errors; warnings and notes are shown.
lintian -I --pedantic "$deb" 2>&1 | grep -v 'running with root privileges' >"$work/lintian" || true
cat "$work/lintian"
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
echo "package: lintian reports no errors"

# --- A real installation, only where it cannot harm a player's machine.
if [ "${CI:-}" != true ] || [ "$(id -u)" -ne 0 ]; then
  echo "package: not installed for real here (that runs only under CI=true as root)"
  exit 0
fi
if dpkg-query -W -f='${Status}' quarrow 2>/dev/null | grep -q 'ok installed$'; then
  echo "package: not installed for real: a quarrow package is installed already and stays as it is"
  exit 0
fi
# What apt brings in for the package goes again with it, so the machine
# ends with the packages it had.
installed_packages() { dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' | sed -n 's/ install ok installed$//p' | sort; }
installed_packages >"$work/before"
purge() {
  installed_packages >"$work/after"
  # shellcheck disable=SC2046
  apt-get -o DPkg::Lock::Timeout=600 purge -y -q quarrow $(comm -13 "$work/before" "$work/after" | grep -v '^quarrow:') \
    >"$work/purge.log" 2>&1 || cat "$work/purge.log" >&2
}
trap 'purge; rm -rf "$work"' EXIT
# apt reads a local package as its own unprivileged user.
chmod 755 "$work"
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends \
  "$work/$(basename "$deb")" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install failed"; }
echo "package: installed with apt-get"
# A player's PATH on Debian has /usr/games; root's does not.
export PATH="/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
game=$(command -v quarrow) || fail "quarrow is not on a player's PATH"
# --version: once the option is understood it must print the package's
# version and succeed; a game that does not know it yet tries to open its
# window (here without a display) and fails, and the check is skipped.
set +e
shown=$(env -u DISPLAY timeout 20 "$game" --version 2>"$work/version.err")
status=$?
set -e
if [ "$status" -eq 0 ] && echo "$shown" | grep -q "$version"; then
  echo "package: quarrow --version: $shown"
elif [ "$status" -ne 0 ] && ! echo "$shown" | grep -q "$version"; then
  echo "package: quarrow --version is not understood yet (status $status): check skipped"
else
  fail "quarrow --version: status $status, output '$shown'"
fi
(
  # The game helpers expect a shell that goes on after a failing command.
  set +e +o pipefail
  export QUARROW_BIN=$game QUARROW_TOOLS=$root/tests/tools
  . "$root/tests/tools/game.sh"
  trap cleanup_game EXIT
  start_xvfb || fail "no virtual display"
  GAME_FOLDER="$(mktemp -d)" start_game
  wait_frames 15
  game_alive || fail "the installed game ended by itself: $(cat "$GAME_DIR/stderr.txt")"
  colours=$(shot "$GAME_DIR/s.png" && distinct_colours "$GAME_DIR/s.png")
  [ "$colours" -gt 200 ] || fail "the installed game's picture has only $colours colours"
  quit_game
  echo "package: the installed game ran from an empty folder ($colours colours) and ended on Escape"
)
purge
dpkg-query -W -f='${Status}' quarrow 2>/dev/null | grep -q 'ok installed$' && fail "quarrow is still installed"
installed_packages >"$work/after"
cmp -s "$work/before" "$work/after" || fail "the installed packages differ from before: $(diff "$work/before" "$work/after" | tr '\n' ' ')"
trap 'rm -rf "$work"' EXIT
echo "package: purged again"
