#!/usr/bin/env bash
# Runs the README's test command, `bash tools/test.sh`, on a brand-new Debian
# system, as a new user's machine would: a minimal system of this machine's
# own release, made with mmdebstrap from this machine's apt sources, with
# nothing of this machine's installed packages, build folders or caches in
# it.  The commit under test is cloned into it and tested there as root, in
# a chroot.  An install step that a used machine hides fails here.
#
#   bash tools/fresh-system.sh [--fallback] [COMMIT]   (from the project's root, as root)
#
# COMMIT is HEAD unless given; uncommitted changes are not part of it.  Where
# no such system can be made (not root, not Debian, no mmdebstrap and apt-get
# cannot install it) the script says so in one line and exits with 2; with
# --fallback it runs the test command on this machine instead.  It needs
# about 6 GB under /var/tmp.  Every step prints its time, a failed one the
# last lines of its log.  Whatever the end (failure, timeout, a signal),
# everything mounted for the chroot is unmounted and every process left in
# it is ended.  ZORBANT_JOBS is passed on to the test command.
set -uo pipefail
# All of it is one block, which bash reads whole before it runs it: a
# checkout that changes this file meanwhile does not change the run.
{
cd "$(dirname "$0")/.."

fallback=0
if [ "${1:-}" = --fallback ]; then fallback=1; shift; fi
rev=${1:-HEAD}

cannot() {
  if [ $fallback -eq 1 ]; then
    echo "fresh-system: no fresh system here ($1): bash tools/test.sh runs on this machine"
    exec bash tools/test.sh
  fi
  echo "fresh-system: no fresh system can be made here: $1" >&2
  exit 2
}

[ "$(id -u)" -eq 0 ] || cannot "not root"
release=$(. /etc/os-release 2>/dev/null && [ "${ID:-}" = debian ] && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || cannot "not a Debian release"
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
[ -f "$sources" ] || cannot "no apt sources file"
if ! command -v mmdebstrap >/dev/null; then
  { apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=600 mmdebstrap; } >/dev/null 2>&1
  command -v mmdebstrap >/dev/null || cannot "no mmdebstrap, and apt-get cannot install it"
  echo "fresh-system: mmdebstrap installed"
fi
commit=$(git rev-parse --verify -q "$rev^{commit}") || { echo "fresh-system: $rev is no commit here" >&2; exit 1; }
if [ $# -eq 0 ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "fresh-system: note: uncommitted changes are not tested"
fi

work=$(mktemp -d /var/tmp/zorbant-fresh.XXXXXX) || exit 1
work=$(realpath "$work")
chmod 755 "$work"  # apt's downloads run as its own user, _apt
root=$work/root
running=  # the running step's process (a timeout), its name, log and start
step_name= step_log= step_start=

duration() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

# The mount points at or below the chroot, deepest first.
mounts_below() {
  awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# The processes whose root is the chroot: the test command's, and any it left.
chroot_pids() {
  local d
  for d in /proc/[0-9]*; do
    [ "$(readlink "$d/root" 2>/dev/null)" = "$root" ] && echo "${d#/proc/}"
  done
}

end_chroot_processes() {
  local sig pids
  for sig in TERM TERM KILL KILL KILL; do
    pids=$(chroot_pids)
    [ -z "$pids" ] && return 0
    kill -s "$sig" $pids 2>/dev/null
    sleep 1
  done
  pids=$(chroot_pids)
  [ -z "$pids" ] && return 0
  echo "fresh-system: processes still running in $root: $pids" >&2
  return 1
}

cleanup() {
  local rc=$? m i
  trap - EXIT INT TERM HUP
  if [ -n "$running" ]; then
    # mmdebstrap or the chroot's command, stopped by a signal: timeout hands
    # the TERM on; mmdebstrap then unmounts what it mounted.
    kill -TERM "$running" 2>/dev/null
    for ((i = 0; i < 30; i++)); do kill -0 "$running" 2>/dev/null || break; sleep 1; done
    kill -KILL "$running" 2>/dev/null
    echo "fresh-system: $step_name: stopped by a signal after $(duration $((SECONDS - step_start)));" \
      "the last lines of its log:"
    tail -n 40 "$step_log" | sed 's/^/    /'
  fi
  end_chroot_processes
  for m in $(mounts_below); do umount "$m" 2>/dev/null || umount -l "$m"; done
  if [ -n "$(mounts_below)" ]; then
    echo "fresh-system: still mounted, $work is left as it is: $(mounts_below | tr '\n' ' ')" >&2
    exit 1
  fi
  if [ $rc -eq 0 ]; then
    rm -rf --one-file-system "$work"
  else
    rm -rf --one-file-system "$root"
    echo "fresh-system: the logs are in $work"
  fi
  exit $rc
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# step NAME LOG MINUTES COMMAND...: runs COMMAND with its output in
# $work/LOG.log and prints its time, on a failure the log's last lines.  A
# program given MINUTES runs for at most that long, in the background, so
# that a signal ends the wait at once; with 0 COMMAND is one of the short
# steps below, run as it is.
step() {
  local name=$1 log=$work/$2.log minutes=$3 start=$SECONDS rc took
  shift 3
  if [ "$minutes" -eq 0 ]; then
    "$@" </dev/null >"$log" 2>&1
    rc=$?
  else
    timeout --kill-after=30 "${minutes}m" "$@" </dev/null >"$log" 2>&1 &
    running=$! step_name=$name step_log=$log step_start=$start
    wait "$running"
    rc=$?
    running=
  fi
  took=$(duration $((SECONDS - start)))
  if [ $rc -eq 0 ]; then
    echo "fresh-system: $name: ok, $took"
    return 0
  fi
  if [ "$minutes" -gt 0 ] && { [ $rc -eq 124 ] || [ $rc -eq 137 ]; }; then
    echo "fresh-system: $name: stopped after $minutes min; the last lines of its log:"
  else
    echo "fresh-system: $name: failed (exit $rc) after $took; the last lines of its log:"
  fi
  tail -n 40 "$log" | sed 's/^/    /'
  exit 1
}

# The chroot's own /proc, /sys (read-only), /dev with a devpts of its own (so
# its terminals are its own) and its own /dev/shm.  The chroot is first made
# a private mount of its own: nothing mounted below it reaches this machine's
# mounts, nor does an unmount.
mount_system() {
  mount --bind "$root" "$root" && mount --make-private "$root" &&
    mount -t proc proc "$root/proc" &&
    mount --bind /sys "$root/sys" && mount --make-private "$root/sys" &&
    mount -o remount,bind,ro "$root/sys" &&
    mount --bind /dev "$root/dev" && mount --make-private "$root/dev" &&
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts" &&
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx" &&
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm" &&
    { [ ! -e /etc/resolv.conf ] || cp -L /etc/resolv.conf "$root/etc/resolv.conf"; }
}

clone_commit() {
  git clone -q --no-hardlinks . "$root/root/zorbant" && git -C "$root/root/zorbant" checkout -q --detach "$commit"
}

echo "fresh-system: commit $(git rev-parse --short "$commit"), a minimal Debian $release from $sources, in $work"
# git: the user cloned the project; ca-certificates: for https sources.
step "making the system" mmdebstrap 20 \
  mmdebstrap --variant=apt --include=ca-certificates,git "$release" "$root" "$sources"
step "mounting /proc, /sys, /dev, /dev/pts, /dev/shm" mount 0 mount_system
step "cloning the commit" clone 0 clone_commit
# As a new user's shell: nothing of this one's environment.
step "bash tools/test.sh in the fresh system" test 60 \
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  ${ZORBANT_JOBS:+ZORBANT_JOBS=$ZORBANT_JOBS} \
  bash -c 'cd /root/zorbant && bash tools/test.sh'
echo "fresh-system: bash tools/test.sh passed on a fresh Debian $release"
exit 0
}
