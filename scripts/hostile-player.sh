#!/usr/bin/env bash
# Inside the Debian 13 root, after scripts/hostile-player built the programs: a session with
# the run's own Wine prefix, then the driver.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export BUILD_DIR=${BUILD_DIR:-build}
BUILD_ABS=$(cd "$BUILD_DIR" && pwd)
export TW_WINEPREFIX=${TW_WINEPREFIX:-$BUILD_ABS/wineprefix-hostile}
# A small screen: each player draws every frame in software, several at once.
export TW_SCREEN=${TW_SCREEN:-640x400x24}
. scripts/session.sh
trap tw_session_stop EXIT
tw_session_start "$BUILD_ABS"
mkdir -p "${TW_OUT:-out}"
export TW_OUT=${TW_OUT:-$PWD/out} TW_BIN=$BUILD_ABS/bin TW_SOURCE=$PWD
scripts/quiet-seq python3 scripts/hostile_player.py "$@"
