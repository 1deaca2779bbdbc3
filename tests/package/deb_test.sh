#!/bin/bash
# The Debian package as a user gets it: cpack builds it from the build
# directory, dpkg -x unpacks it into a scratch root (nothing is installed on
# this machine), and the programs run from there: qv-install answers
# --version, an archive made of the unpacked qv-sfx and a ZIP expands, the
# man pages and the licence are in place, the package's fields are right and
# its dependencies were computed. `cmake --install` strips the programs when
# the build says so ($2 is 1).
set -u
build="$(cd "${1:?the build directory is the first argument}" && pwd)"
strip_expected="${2:-1}"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/qv-deb.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps readelf zip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done

# True when the ELF file still has a symbol table.
has_symbols() { readelf -S --wide "$1" | grep -qE '\.symtab|\.debug_info'; }

# Built in a folder of its own, so that runs of the two builds do not meet.
cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$tmp/cpack.log")"
debs=("$tmp"/out/qv-install_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: $(ls "$tmp/out")"
deb="${debs[0]}"
case "$(basename "$deb")" in qv-install_1.0.0_*.deb) ;; *) fail "package file named $(basename "$deb")" ;; esac

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qv-install ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0.0 ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends="$(field Depends)"
for lib in libc6 libtinfo6; do
  grep -q "$lib" <<<"$depends" || fail "Depends does not name $lib: $depends"
done
# The stub carries its decompressors: the package needs no archive library.
grep -q libarchive <<<"$depends" && fail "Depends names libarchive: $depends"

root="$tmp/root"
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
for program in qv-install qv-mkdist qv-sfx; do
  [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program in the package"
  has_symbols "$root/usr/bin/$program" && fail "/usr/bin/$program in the package is not stripped"
  [ -f "$root/usr/share/man/man1/$program.1" ] || fail "no man page of $program in the package"
done
for doc in copyright CHANGELOG.md; do
  [ -f "$root/usr/share/doc/qv-install/$doc" ] || fail "no /usr/share/doc/qv-install/$doc in the package"
done

out="$("$root/usr/bin/qv-install" --version </dev/null)" || fail "qv-install --version failed"
[ "$out" = "qv-install 1.0.0" ] || fail "qv-install --version printed \"$out\""

# An archive from the unpacked stub and a ZIP of another tool.
mkdir -p "$tmp/src" "$tmp/run"
printf 'from the package\n' >"$tmp/src/README.TXT"
(cd "$tmp/src" && zip -q "$tmp/some.zip" README.TXT) || fail "zip failed"
cat "$root/usr/bin/qv-sfx" "$tmp/some.zip" >"$tmp/run/X.EXE"
chmod +x "$tmp/run/X.EXE"
(cd "$tmp/run" && ./X.EXE </dev/null >"$tmp/sfx.log" 2>&1) || fail "the archive failed: $(cat "$tmp/sfx.log")"
cmp -s "$tmp/src/README.TXT" "$tmp/run/README.TXT" || fail "the archive did not expand README.TXT"

# cmake --install, as the README describes it.
cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1 || fail "cmake --install failed"
for program in qv-install qv-mkdist qv-sfx; do
  if [ "$strip_expected" = 1 ]; then
    has_symbols "$tmp/usr/bin/$program" && fail "cmake --install left $program unstripped"
  fi
  "$tmp/usr/bin/$program" --version </dev/null >/dev/null || fail "installed $program does not run"
done
exit 0
