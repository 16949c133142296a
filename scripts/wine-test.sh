#!/usr/bin/env bash
# Runs one test program under Wine, once, with its GoogleTest results written beside the
# build's other results. Called by ctest inside the Debian 13 root (scripts/test.sh sets
# DISPLAY and WINEPREFIX).
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1; shift
results=${TW_RESULTS:-$(dirname "$exe")/test-results}
mkdir -p "$results"
name=$(basename "$exe" .exe)
xml=$results/$name.xml
rm -f "$xml"
cd "$(dirname "$exe")"
"$here/quiet-seq" wine64 "$exe" --gtest_output="xml:Z:$xml" "$@"
rc=$?
# 137 is a SIGKILL. wineserver sends one to a program whose Windows side has already
# ended while its Linux side is still tearing down (seen under load), so the status says
# nothing about the run; the results file, written when every test has run, does.
if [ $rc -eq 137 ] && [ -f "$xml" ] && python3 - "$xml" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ran = int(root.get("tests", "0")) - int(root.get("disabled", "0"))
sys.exit(0 if ran > 0 and root.get("failures") == "0" and root.get("errors") == "0" else 1)
PY
then
  echo "note: $name was killed after it ended; every test in its results passed"
  rc=0
fi
exit $rc
