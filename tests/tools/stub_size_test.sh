#!/bin/sh
# The stub as it travels in every archive fits its budget: at most 100 KB
# (102 400 bytes), so that four archives of the sample leave most of their
# diskettes free. The limit is checked at its edge first, on files of
# 102 400 and 102 401 bytes, then on the build's stub, which must carry the
# stub's marker.
#
#   stub_size_test.sh STUB
set -u
stub="${1:?the built stub (qv-sfx or qv-sfx.exe) is the first argument}"
limit=102400
fits() { [ "$(stat -c %s "$1")" -le "$limit" ]; }

edge="$(mktemp -d)"
trap 'rm -rf "$edge"' EXIT
truncate -s "$limit" "$edge/at" && truncate -s $((limit + 1)) "$edge/over"
fits "$edge/at" && ! fits "$edge/over" || { echo "FAIL: the check does not hold its limit" >&2; exit 1; }

[ -f "$stub" ] || { echo "FAIL: no $stub" >&2; exit 1; }
grep -qF "qv-sfx: the stub of a self-extracting archive" "$stub" || { echo "FAIL: $stub lacks the stub's marker" >&2; exit 1; }
size="$(stat -c %s "$stub")"
fits "$stub" || { echo "FAIL: $(basename "$stub") is $size bytes, more than 100 KB ($limit bytes)" >&2; exit 1; }
echo "PASS: $(basename "$stub") is $size bytes, $((limit - size)) within 100 KB"
