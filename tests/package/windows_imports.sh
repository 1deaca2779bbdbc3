#!/bin/bash
# The three Windows programs take and give text only in UTF-16 at the
# system's boundary: none imports an ANSI function of the system (a name
# ending in A beside its W twin), the ANSI code page, or the C run-time's
# ANSI start, environment or file names; and each carries the manifest that
# makes it take long paths.
#
#   windows_imports.sh WINDOWS-BUILD
set -u
build="${1:?the Windows build directory is the first argument}"
objdump=x86_64-w64-mingw32-objdump
if ! command -v "$objdump" >/dev/null 2>&1; then
  echo "SKIP: $objdump is not installed" >&2
  exit 77
fi

# The C run-time's functions that read the command line, the environment or
# a file name in the ANSI code page, or set its locale from the system's.
ansi_runtime='^(__getmainargs|__p___argv|__p__acmdln|_acmdln|__initenv|__p__environ|_environ|getenv|_putenv|system|_popen|fopen|freopen|_open|_sopen|_creat|_access|_chdir|_getcwd|_mkdir|_rmdir|_unlink|remove|rename|_stat|_stat32|_stat64|_stati64|_findfirst|_findfirst64|_fullpath|_spawn.*|_exec.*|_mbs.*)$'
# Windows' own functions of the ANSI code page. (The C library's multibyte
# functions, which the C++ library's codecvt and printf's %ls use, stay: in
# the C locale, which nothing here changes, they map bytes one to one and
# ask no code page.)
ansi_system='^(GetACP|GetOEMCP|SetFileApisToANSI|SetFileApisToOEM|.*[a-z0-9]A)$'

status=0
for program in qv-install qv-mkdist qv-sfx; do
  exe="$build/$program.exe"
  [ -f "$exe" ] || { echo "FAIL: no $exe" >&2; status=1; continue; }
  # "DLL Name: X" opens each DLL's list; its entries are "vma hint name".
  imports="$("$objdump" -p "$exe" | awk '
    /^\tDLL Name: / { dll = $3; next }
    /^\t[0-9a-f]+\t +[0-9]+  / && dll != "" { print dll, $3 }')"
  [ -n "$imports" ] || { echo "FAIL: $program.exe shows no imports" >&2; status=1; continue; }
  bad="$(printf '%s\n' "$imports" | awk -v crt="$ansi_runtime" -v win="$ansi_system" '
    tolower($1) == "msvcrt.dll" && $2 ~ crt { print; next }
    tolower($1) != "msvcrt.dll" && $2 ~ win { print }')"
  if [ -n "$bad" ]; then
    echo "FAIL: $program.exe imports ANSI functions:" >&2
    printf '%s\n' "$bad" | sed 's/^/  /' >&2
    status=1
  fi
  printf '%s\n' "$imports" | grep -q '^msvcrt.dll __wgetmainargs$' ||
    { echo "FAIL: $program.exe does not start from the wide command line" >&2; status=1; }
  strings -a "$exe" | grep -q '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' ||
    { echo "FAIL: $program.exe carries no manifest for long paths" >&2; status=1; }
done
[ "$status" = 0 ] && echo "the three programs import no ANSI function"
exit "$status"
