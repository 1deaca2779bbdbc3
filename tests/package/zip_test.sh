#!/bin/bash
# The Windows release as a user gets it: cpack builds the ZIP from the
# windows build, it is unpacked into a scratch folder, and it holds the three
# programs with the README and its pages (docs/), the licence and the
# changelog in one folder. The
# programs are stripped console programs that import only DLLs every
# Windows has, the stub is at most 100 KB and carries its marker, and from
# the unpacked folder under wine qv-install.exe answers --version and
# qv-mkdist.exe builds a distribution with the qv-sfx.exe beside it, whose
# archives expand. QV_WINE names the command that runs a Windows program.
set -u
build="$(cd "${1:?the windows build directory is the first argument}" && pwd)"
source="$(cd "${2:?the source directory is the second argument}" && pwd)"
wine="${QV_WINE:-wine}"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/qv-zip.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cpack unzip x86_64-w64-mingw32-objdump "$wine"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

(cd "$build" && cpack -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || fail "cpack failed: $(cat "$tmp/cpack.log")"
version="$(sed -n 's/^project(qv-install VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")"
zip="$tmp/out/qv-install-$version-windows-x64.zip"
[ -f "$zip" ] || fail "no $zip: $(ls "$tmp/out")"
[ -f "$zip.sha256" ] || fail "no checksum beside the ZIP"
(cd "$tmp/out" && sha256sum -c "$(basename "$zip").sha256" >/dev/null) || fail "the checksum does not match"

unzip -q "$zip" -d "$tmp/unpacked" || fail "the ZIP does not unpack"
top="$tmp/unpacked/qv-install-$version-windows-x64"
docs="$(cd "$source" && find docs -printf '%P\n' | sed 's#^#docs/#; s#/$##' | LC_ALL=C sort | tr '\n' ' ')"
want="CHANGELOG.md LICENSE.txt README.md ${docs}qv-install.exe qv-mkdist.exe qv-sfx.exe"
got="$(cd "$top" 2>/dev/null && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')"
[ "$got" = "$want " ] || fail "the ZIP holds: $got; expected: $want"
cmp -s "$top/LICENSE.txt" "$source/LICENSE" || fail "LICENSE.txt is not the licence"
cmp -s "$top/README.md" "$source/README.md" || fail "README.md is not the README"
diff -r "$top/docs" "$source/docs" >/dev/null || fail "docs/ is not the README's pages"

for program in qv-install qv-mkdist qv-sfx; do
  exe="$top/$program.exe"
  x86_64-w64-mingw32-objdump -f "$exe" | grep -q "file format pei-x86-64" || fail "$program.exe is not a 64-bit Windows program"
  x86_64-w64-mingw32-objdump -p "$exe" | grep -q "Subsystem.*(Windows CUI)" || fail "$program.exe is not a console program"
  x86_64-w64-mingw32-objdump -h "$exe" | grep -qE '\.debug_|\.symtab' && fail "$program.exe is not stripped"
  dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)"
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll | msvcrt.dll | ntdll.dll | user32.dll | advapi32.dll | shell32.dll | ws2_32.dll) ;;
      api-ms-win-*) ;;
      *) fail "$program.exe needs $dll, which not every Windows has" ;;
    esac
  done
done
size="$(stat -c %s "$top/qv-sfx.exe")"
[ "$size" -le 102400 ] || fail "qv-sfx.exe is $size bytes, more than 100 KB"
grep -qF "qv-sfx: the stub of a self-extracting archive" "$top/qv-sfx.exe" || fail "qv-sfx.exe lacks the stub's marker"

"$wine" "$top/qv-install.exe" --version </dev/null >"$tmp/version" 2>&1 || fail "qv-install.exe --version failed: $(cat "$tmp/version")"
grep -q "$version" "$tmp/version" || fail "qv-install.exe --version says: $(cat "$tmp/version")"
# qv-mkdist.exe finds the stub beside it.
(cd "$source" && "$wine" "$top/qv-mkdist.exe" --layout single sample\\app "Z:${tmp//\//\\}\\dist" >"$tmp/mkdist" 2>&1) ||
  fail "qv-mkdist.exe failed: $(cat "$tmp/mkdist")"
mkdir "$tmp/expanded"
(cd "$tmp/expanded" && "$wine" "$tmp/dist/QUENVIS1.EXE" >"$tmp/sfx" 2>&1) || fail "QUENVIS1.EXE failed: $(cat "$tmp/sfx")"
[ -n "$(ls -A "$tmp/expanded")" ] || fail "QUENVIS1.EXE expanded nothing"
echo "PASS: $(basename "$zip"), qv-sfx.exe $size bytes"
