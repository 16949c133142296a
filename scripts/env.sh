#!/usr/bin/env bash
# The build and test environment: a Debian 13 root (Wine 10, mingw-w64, Xvfb) kept in a
# cache folder outside the work tree, entered with bubblewrap.
#
#   scripts/env.sh setup        create the root if it is missing or half built
#   scripts/env.sh run CMD...   run CMD inside the root, the project bound at the same path
set -euo pipefail

CACHE=${TARNWICK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick}
ROOT=$CACHE/root-trixie
STAMP=$ROOT/.tarnwick-ready
# Bump when the package list changes so that old roots are rebuilt.
ROOT_VERSION=3
PROJECT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PACKAGES="wine64 libwine fonts-wine libgl1-mesa-dri libxcomposite1 libxcursor1 libxi6
  libxrandr2 libxinerama1 libxrender1 xvfb xauth x11-apps imagemagick
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 cmake ninja-build
  googletest python3 gstreamer1.0-plugins-base gstreamer1.0-plugins-good libasound2-plugins
  alsa-utils sox espeak-ng"

# Root's work: apt-get and debootstrap on the host, and apt inside the new root. A user who
# is not root gets it through sudo, or one line saying what to run as root.
SUDO=()
need_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  if command -v sudo >/dev/null && sudo -v; then SUDO=(sudo); return 0; fi
  echo "env: $1 needs root; as root, run: $2" >&2
  exit 1
}

# apt and dpkg hold these with fcntl locks while they work; /proc/locks lists every such lock
# by device and inode.
PACKAGE_LOCKS="/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock"
LOCK_WAIT=${TARNWICK_LOCK_WAIT:-1200}
package_manager_busy() {
  local lock inode
  for lock in $PACKAGE_LOCKS; do
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    grep -Eq "[0-9a-f]+:[0-9a-f]+:$inode " /proc/locks && return 0
  done
  return 1
}

# Another program (an unattended upgrade, a package manager window) may be installing: wait
# for it rather than fail. apt's own timeout covers a lock taken between the check and apt.
wait_for_package_manager() {
  package_manager_busy || return 0
  echo "env: waiting for the package manager (another program holds its lock)" >&2
  local deadline=$((SECONDS + LOCK_WAIT))
  while package_manager_busy; do
    if [ $SECONDS -ge $deadline ]; then
      echo "env: the package manager was still locked after $LOCK_WAIT s; run again when it is free" >&2
      exit 1
    fi
    sleep 2
  done
}

need_host_tools() {
  local missing=()
  command -v debootstrap >/dev/null || missing+=(debootstrap)
  command -v bwrap >/dev/null || missing+=(bubblewrap)
  [ ${#missing[@]} -gt 0 ] || return 0
  if ! command -v apt-get >/dev/null; then
    echo "env: install ${missing[*]} with the system's package manager, then run again" >&2
    exit 1
  fi
  need_root "installing ${missing[*]}" "apt-get install ${missing[*]}"
  wait_for_package_manager
  echo "env: installing ${missing[*]} on the host" >&2
  local apt=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT")
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq "${missing[@]}" >/dev/null
}

# The sandbox's / for a user who is not root. bwrap makes a mount point for every path it
# binds, and such a user cannot make one in the root's folders (root made them): / is then
# bwrap's own empty tmpfs holding the root's top-level folders read-only, less those that the
# bound paths live under (empty in a new root), so nothing is ever written into the root.
user_tree() {
  local entry name tops=" " path
  for path in "$PROJECT" "$@"; do path=${path#/}; tops+="/${path%%/*} "; done
  for entry in "$ROOT"/*; do
    name=/${entry##*/}
    case "$tops /tmp /proc /dev " in *" $name "*) continue ;; esac
    if [ -L "$entry" ]; then tree+=(--symlink "$(readlink "$entry")" "$name")
    elif [ -d "$entry" ]; then tree+=(--ro-bind "$entry" "$name"); fi
  done
}

in_root() {
  # TARNWICK_EXTRA_BIND: more host paths, separated by colons, bound at the same path.
  local extra=() path paths=()
  IFS=: read -ra paths <<<"${TARNWICK_EXTRA_BIND:-}"
  for path in "${paths[@]}"; do [ -n "$path" ] && extra+=(--bind "$path" "$path"); done
  local tree=(--bind "$ROOT" /) home=(--setenv HOME /root)
  if [ "$(id -u)" -ne 0 ] && [ ${#SUDO[@]} -eq 0 ]; then
    tree=()
    user_tree "${paths[@]}"
    home=(--dir /tmp/home --setenv HOME /tmp/home)
  fi
  # The root's own /tmp must be world-writable for apt's sandbox user.
  "${SUDO[@]}" bwrap "${tree[@]}" --dev /dev --proc /proc --tmpfs /tmp --chmod 1777 /tmp \
    --ro-bind /etc/resolv.conf /etc/resolv.conf \
    --bind "$PROJECT" "$PROJECT" \
    "${extra[@]}" \
    --setenv PATH /usr/lib/wine:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    "${home[@]}" --setenv LANG C.UTF-8 --setenv DEBIAN_FRONTEND noninteractive \
    --chdir "${TARNWICK_CWD:-$PROJECT}" "$@"
}

root_ready() { [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$ROOT_VERSION" ]; }

setup() {
  if root_ready; then return 0; fi
  # Two first runs at once (a test run and a play, or two worktrees) would each wipe the
  # root the other is filling; the second waits for the first and then finds it ready.
  mkdir -p "$CACHE"
  exec 9>"$CACHE/.setup.lock"
  flock 9
  if root_ready; then exec 9>&-; return 0; fi
  need_root "creating the Debian 13 root" "TARNWICK_CACHE=$CACHE $PROJECT/scripts/env.sh setup"
  need_host_tools
  local t0=$SECONDS
  echo "env: creating the Debian 13 root in $ROOT (first run only, a few minutes)" >&2
  "${SUDO[@]}" rm -rf "$ROOT"
  "${SUDO[@]}" debootstrap --variant=minbase trixie "$ROOT" http://deb.debian.org/debian >"$CACHE/debootstrap.log" 2>&1 \
    || { tail -20 "$CACHE/debootstrap.log" >&2; exit 1; }
  echo "env: debootstrap took $((SECONDS - t0)) s" >&2
  local t1=$SECONDS
  in_root apt-get update -qq >"$CACHE/apt.log" 2>&1 || { tail -20 "$CACHE/apt.log" >&2; exit 1; }
  # shellcheck disable=SC2086
  in_root apt-get install -y -qq --no-install-recommends $PACKAGES >>"$CACHE/apt.log" 2>&1 \
    || { tail -20 "$CACHE/apt.log" >&2; exit 1; }
  in_root apt-get clean >/dev/null 2>&1 || true
  echo "env: packages took $((SECONDS - t1)) s" >&2
  echo "$ROOT_VERSION" | "${SUDO[@]}" tee "$STAMP" >/dev/null
  SUDO=()
  exec 9>&-
}

case "${1:-}" in
  setup) setup ;;
  run) shift; setup; in_root "$@" ;;
  root) echo "$ROOT" ;;
  *) echo "usage: $0 setup | run CMD... | root" >&2; exit 2 ;;
esac
