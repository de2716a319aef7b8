#!/usr/bin/env bash
# Developer tool, not part of the test command: runs the README's test
# command (`bash scripts/test.sh`) in a fresh Debian 13 (trixie) minimal
# root, the way a new user would meet it: a minbase system with only git and
# ca-certificates, a fresh `git clone` of a committed branch, and the test
# command run there as root.
#
#   scripts/check-debian13.sh ROOT [REPO [BRANCH]]
#
# ROOT    folder of the trixie root. Made with debootstrap when it does not
#         exist, reused as it is otherwise. It stays the pristine base: every
#         run works in a throw-away overlay on top of it (ROOT.run), so what
#         scripts/setup.sh installs in one run is gone in the next and each run
#         starts from the same bare system.
# REPO    git repository to clone (default: the one holding this script).
#         Only committed work is tested: the clone sees no working tree.
# BRANCH  branch to clone (default: the branch checked out in REPO).
#
# Environment:
#   CHECK_CPUS=N   run the tests on the first N cores only (test.sh builds
#                  with -j$(nproc)); default: every core.
#   CHECK_KEEP=1   keep the run overlay (ROOT.run) after the run to look
#                  inside; the next run throws it away first.
#   CHECK_MIRROR=URI  Debian mirror to use instead of the one found in this
#                  machine's apt sources.
#   NODE_EXTRA_CA_CERTS=FILE  where this machine reaches the npm registry
#                  through a proxy of its own, its certificates: handed to
#                  the root's npm the same way (the root starts with a clean
#                  environment and Debian's certificates only).
#
# Needs root, debootstrap, and mounts (proc, sysfs, tmpfs, bind, overlay).
# Exits with the status of the test command (or non-zero when the root
# could not be made).
set -euo pipefail

die() { echo "check-debian13: $*" >&2; exit 2; }
say() { echo "check-debian13: $*"; }

if [ $# -lt 1 ] || [ $# -gt 3 ]; then die "usage: $0 ROOT [REPO [BRANCH]]"; fi
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, mount, chroot)"
command -v debootstrap >/dev/null || die "debootstrap is not installed"

base=$(realpath -m "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
repo=${2:-$here}
git -C "$repo" rev-parse --git-dir >/dev/null 2>&1 || die "$repo is not a git repository"
# A worktree's objects live in the main repository's git folder: mount that.
gitdir=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)
branch=${3:-$(git -C "$repo" symbolic-ref --quiet --short HEAD || true)}
[ -n "$branch" ] || die "$repo has no branch checked out: name one"
commit=$(git -C "$repo" rev-parse --verify --quiet "refs/heads/$branch^{commit}") \
  || die "no branch $branch in $repo"

# The mirror comes from this machine's own apt sources, read now, so that no
# host name is written down in the project. Both the one-line format
# (sources.list, *.list) and the deb822 format (*.sources) are read; the
# first archive that carries a plain release suite (no -updates, -security,
# ...) is the main mirror, the first one with a -security suite the security
# mirror.
read_sources() {
  local f files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  # Prints "URI SUITE" for every deb entry.
  awk '
    function flush(   i, j, nu, ns, u, s) {
      if (deb && enabled) {
        nu = split(uris, u, " "); ns = split(suites, s, " ")
        for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j]
      }
      deb = 0; enabled = 1; uris = ""; suites = ""
    }
    FNR == 1 { flush(); deb822 = (FILENAME ~ /\.sources$/) }
    deb822 {
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if ($0 ~ /^#/) next
      key = tolower($1)
      val = $0; sub(/^[^:]*:[ \t]*/, "", val)
      if (key == "types:") deb = (" " val " " ~ / deb /)
      else if (key == "uris:") uris = val
      else if (key == "suites:") suites = val
      else if (key == "enabled:") enabled = (tolower(val) != "no")
      next
    }
    $1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
      print $i, $(i + 1)
    }
    END { flush() }
  ' "${files[@]}"
}
sources=$(read_sources)
mirror=${CHECK_MIRROR:-$(awk '$2 !~ /-/ && $1 !~ /security/ { print $1; exit }' <<<"$sources")}
security=$(awk '$2 ~ /-security$/ { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || die "no Debian mirror found in this machine's apt sources (set CHECK_MIRROR)"
mirror=${mirror%/}
security=${security%/}

run=$base.run
mounted=()         # mount points, in the order they were made
child_pids=()

in_root() {  # in_root DIR COMMAND...: runs COMMAND in the chroot DIR, clean environment
  local dir=$1; shift
  chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

mount_at() {  # mount_at TARGET MOUNT-ARGS...: mounts and remembers it for the clean-up
  local target=$1; shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

mount_system() {  # the kernel file systems the build, apt and Xvfb need
  local dir=$1
  mount_at "$dir/proc" -t proc proc
  mount_at "$dir/sys" -t sysfs -o ro sysfs
  mount_at "$dir/dev" --bind /dev
  mount --make-rslave "$dir/dev"
  mount_at "$dir/dev/pts" --bind /dev/pts
  mount_at "$dir/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
  # Xvfb and mktemp need a /tmp that everyone can write, with the sticky bit.
  mkdir -p "$dir/tmp"
  chmod 1777 "$dir/tmp"
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
}

# shellcheck disable=SC2317  # reached through the trap
cleanup() {
  local status=$? i dir pid
  set +e
  # Whatever still runs inside the root (an Xvfb or a game a failed test left
  # behind) holds the mounts: end those processes, one by one, by their id.
  for dir in "$run/merged" "$base"; do
    for pid in /proc/[0-9]*; do
      pid=${pid#/proc/}
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$dir" ] && kill "$pid" 2>/dev/null
    done
  done
  for pid in "${child_pids[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 0.5
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null \
      || echo "check-debian13: could not unmount ${mounted[i]}" >&2
  done
  mounted=()
  if [ -d "$run" ] && [ "${CHECK_KEEP:-0}" != 1 ]; then
    # Only when nothing is mounted there any more: never delete through a mount.
    if ! grep -q " $run/" /proc/self/mountinfo; then rm -rf "$run"; fi
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the base root: debootstrap minbase + git + ca-certificates ------------
base_ready() {
  [ -x "$base/usr/bin/git" ] && [ -f "$base/etc/ssl/certs/ca-certificates.crt" ] \
    && grep -q '^VERSION_CODENAME=trixie' "$base/etc/os-release" 2>/dev/null
}
if base_ready; then
  say "reusing the trixie root in $base"
else
  if [ ! -x "$base/usr/bin/apt-get" ]; then
    say "making a Debian 13 minimal root in $base"
    debootstrap --variant=minbase trixie "$base" "$mirror"
  fi
  grep -q '^VERSION_CODENAME=trixie' "$base/etc/os-release" || die "$base is not a trixie root"
  # A fresh install also follows the updates and security suites.
  {
    echo "deb $mirror trixie main"
    echo "deb $mirror trixie-updates main"
    [ -z "$security" ] || echo "deb $security trixie-security main"
  } >"$base/etc/apt/sources.list"
  mount_system "$base"
  say "installing git and ca-certificates, as a new user would"
  in_root "$base" apt-get update -q
  in_root "$base" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends git ca-certificates
  in_root "$base" apt-get clean
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}"; done
  mounted=()
  base_ready || die "the root in $base is not complete"
fi

# --- the run root: a throw-away overlay on the base -------------------------
if [ -d "$run" ]; then
  grep -q " $run/" /proc/self/mountinfo && die "$run is still mounted: unmount it first"
  rm -rf "$run"
fi
mkdir -p "$run/upper" "$run/work" "$run/merged"
if mount -t overlay overlay \
    -o "lowerdir=$base,upperdir=$run/upper,workdir=$run/work" "$run/merged" 2>/dev/null; then
  mounted+=("$run/merged")
  root=$run/merged
else
  # No overlay here: copy the base instead (slower, same result).
  say "overlay mount failed: copying the base root"
  rmdir "$run/upper" "$run/work" "$run/merged"
  cp -a "$base" "$run/merged"
  root=$run/merged
fi
mount_system "$root"

# The repository goes in read-only, and the test clones it with git, as a
# new user clones it: no working tree, no build folders, only the commits.
mount_at "$root/mnt/quarrow-src" --bind "$gitdir"
mount -o remount,bind,ro "$root/mnt/quarrow-src"
say "cloning branch $branch ($commit)"
in_root "$root" git -c safe.directory='*' clone -q --no-local --branch "$branch" \
  /mnt/quarrow-src /root/quarrow

extra_env=()
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$root/root/extra-ca.pem"
  extra_env+=(NODE_EXTRA_CA_CERTS=/root/extra-ca.pem)
fi

cpus=()
if [ -n "${CHECK_CPUS:-}" ]; then
  cpus=(taskset -c "0-$((CHECK_CPUS - 1))")
fi
say "running 'bash scripts/test.sh' in Debian $(cat "$root/etc/debian_version")"
set +e
"${cpus[@]}" chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${extra_env[@]}" \
  bash -c 'cd /root/quarrow && bash scripts/test.sh' </dev/null &
child_pids+=($!)
wait $!
status=$?
set -e
say "test command exited with status $status"
exit "$status"
