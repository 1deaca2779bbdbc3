#!/usr/bin/env bash
# Builds everything twice, normally and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite in both builds,
# after checking that the code is formatted; then builds the fuzz targets
# with clang and runs each a few seconds over its seed corpus; then
# cross-builds for Windows and runs that build's tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

status=0
echo "=== format ==="
# The code stays as .clang-format lays it out.
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror; then
  echo "some files are not formatted: run clang-format -i on them" >&2
  status=1
fi
for preset in default asan; do
  echo "=== ${preset} build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
echo "=== fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz || status=1
echo "=== windows build ==="
cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset windows || status=1
# The build's wine server and services were started for its tests alone.
WINEPREFIX="$PWD/build-windows/wine-prefix" wineserver -k 2>/dev/null || true
exit $status
