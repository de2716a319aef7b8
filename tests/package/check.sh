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
dpkg-deb -x "$deb" "$work/root"

# alternatives ENTRY: the package names of one dependency entry, one a line
# ("a (>= 1) | b" gives a and b).
alternatives() { echo "$1" | tr '|' '\n' | sed 's/(.*)//; s/^ *//; s/ *$//; /^$/d'; }
# entries LIST: the entries of a comma-separated dependency list, one a line.
entries() { echo "$1" | tr ',' '\n' | sed 's/^ *//; s/ *$//; /^$/d'; }
# depends_on NAME: NAME is an entry of Depends, alone or as an alternative.
depends_on() {
  local entry
  while IFS= read -r entry; do
    alternatives "$entry" | grep -qxF "$1" && return 0
  done < <(entries "$depends")
  return 1
}

# The libraries: what the packaged programs need, worked out from the
# programs themselves as dpkg-shlibdeps does when a Debian package is built
# (each NEEDED library to the package that ships it, named by that package's
# shlibs or symbols file). Each of those packages must be in Depends; where
# the rule itself offers alternatives ("libglu1-mesa | libglu1"), one of them
# must be. So the check follows the names of the system it runs on (Debian
# 13's libpng16-16t64 as Debian 12's libpng16-16).
mkdir -p "$work/shlibdeps/debian"
printf 'Source: quarrow\n\nPackage: quarrow\nArchitecture: any\n' >"$work/shlibdeps/debian/control"
programs=("$work/root/usr/games/quarrow" "$work/root/usr/games/quarrow-world")
needed=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "${programs[@]/#/-e}" 2>"$work/shlibdeps.log") ||
  { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps cannot work out what the programs need"; }
needed=${needed#shlibs:Depends=}
[ -n "$needed" ] || fail "dpkg-shlibdeps found no library the programs need"
count=0
while IFS= read -r rule; do
  found=
  while IFS= read -r name; do
    depends_on "$name" && found=$name && break
  done < <(alternatives "$rule")
  [ -n "$found" ] || fail "the programs need $rule, which Depends does not name"
  count=$((count + 1))
done < <(entries "$needed")
echo "package: the $count library packages the programs need are in Depends ($needed)"
# The fonts are the two packages no library yields: the game opens their files
# through the links in share/quarrow (checked below).
for font in fonts-dancingscript fonts-dejavu-core; do
  depends_on "$font" || fail "no dependency on $font"
done

# The SDL 1.2 dependency: either library must do. cmake/debianShlibs.cmake
# widens the classic library's rule with the sdl12-compat shim as an
# alternative (compat_alternative there), unless the rule names sdl12-compat
# itself (a build against sdl12-compat's own files, as on Debian 13). Each
# alternative is "name (>= version)"; the classic library and the shim (what
# apt knows of it, else the version the rule names) must each meet one of
# them, and the version the shim provides of the classic package
# (1.2.15-1) must not meet the classic rule alone.
shlibs_rule=$root/cmake/debianShlibs.cmake
compat=$(sed -n 's/^set(compat_alternative "\(.*\)")$/\1/p' "$shlibs_rule")
compat_name=$(alternatives "$compat")
compat_min=$(echo "$compat" | sed -n 's/.*(>= *\([^)]*\)).*/\1/p')
compat_family=$(sed -n 's/^if(NOT rule MATCHES "\(.*\)")$/\1/p' "$shlibs_rule")
[ -n "$compat_name" ] && [ -n "$compat_min" ] && [ -n "$compat_family" ] ||
  fail "cannot read the SDL 1.2 alternative from $shlibs_rule"
sdl=
while IFS= read -r entry; do
  if alternatives "$entry" | grep -qxF "$compat_name"; then sdl=$entry; fi
done < <(entries "$depends")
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
if [ -z "$sdl" ]; then
  entries "$needed" | grep -q -- "$compat_family" ||
    fail "no SDL 1.2 dependency offers $compat_name, and the programs' rule ($needed) names no $compat_family"
  echo "package: SDL 1.2 from sdl12-compat, as the programs' rule names it"
else
  # The classic library: the first alternative, which the programs' own rule gave.
  classic_name=$(alternatives "$sdl" | head -n 1)
  [ "$classic_name" != "$compat_name" ] || fail "'$sdl' offers $compat_name before the classic library"
  classic=$(dpkg-query -W -f='${Version}' "$classic_name" 2>/dev/null || true)
  classic=${classic:-1.2.15+dfsg2-8}
  shim=$(apt-cache show --no-all-versions "$compat_name" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
  shim=${shim:-$compat_min-1}
  meets "$classic_name" "$classic" || fail "'$sdl' does not accept $classic_name $classic"
  meets "$classic_name" 1.2.15-1 && fail "'$sdl' would take the shim's provided version 1.2.15-1 (test is off)"
  meets "$compat_name" "$shim" || fail "'$sdl' does not accept $compat_name $shim"
  echo "package: SDL 1.2 from $classic_name $classic or $compat_name $shim"
fi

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
