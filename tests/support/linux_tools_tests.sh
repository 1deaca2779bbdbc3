#!/bin/bash
# Runs the Linux build's tests of the Windows stub over a Windows build's
# qv-sfx.exe: the tools tests whose names hold "Windows", with QV_WINDOWS_BUILD
# naming the Windows build and QV_WINE its wine. Usage:
# linux_tools_tests.sh WINDOWS-BUILD SOURCE (the Linux build: SOURCE/build or
# QV_LINUX_BUILD). Exits 77 when there is no Linux build to run them.
set -u
windows="$(cd "${1:?the Windows build is the first argument}" && pwd)"
source="$(cd "${2:?the source directory is the second argument}" && pwd)"
tests="${QV_LINUX_BUILD:-$source/build}/tests/tools_tests"
if [ ! -x "$tests" ]; then
  echo "SKIP: no Linux build's $tests" >&2
  exit 77
fi
export QV_WINDOWS_BUILD="$windows"
exec "$tests" --gtest_filter='*Windows*'
