#!/bin/bash
# The Debian package as a user gets it: cpack builds it from the build
# directory, dpkg -x unpacks it into a scratch root (nothing is installed on
# this machine), and the programs run from there: qv-install answers
# --version, an archive made of the unpacked qv-sfx and a ZIP expands, the
# man pages and the licence are in place, the package's fields are right and
# its dependencies were computed, and the sample application is among its
# examples, from which the README's example builds a distribution and
# installs it with the unpacked programs. lintian finds no error and no warning in
# it: the man pages and the changelog are compressed reproducibly, the
# changelog is in Debian's format, the programs are built hardened, and the
# stub's own decompressors have their override; the hardening and lintian
# are checked for a release build ($3 is 1: not a sanitizer build, whose
# package is for the tests only). `cmake --install` strips the programs when
# the build says so ($2 is 1).
set -u
build="$(cd "${1:?the build directory is the first argument}" && pwd)"
strip_expected="${2:-1}"
release="${3:-1}"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/qv-deb.XXXXXX")"
lintian_pid=""
trap '[ -n "$lintian_pid" ] && kill "$lintian_pid" 2>/dev/null; rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog readelf zip lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done

# True for a gzip file with no name and no time stamp in it (gzip -9n):
# flags (byte 3) without FNAME, MTIME (bytes 4-7) zero.
reproducible_gzip() {
  [ -f "$1" ] && gzip -t "$1" 2>/dev/null || return 1
  [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' \n')" = 0000000000 ]
}

# True when the ELF file still has a symbol table.
has_symbols() { readelf -S --wide "$1" | grep -qE '\.symtab|\.debug_info'; }

# Built in a folder of its own, so that runs of the two builds do not meet.
cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$tmp/cpack.log")"
debs=("$tmp"/out/qv-install_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: $(ls "$tmp/out")"
deb="${debs[0]}"
case "$(basename "$deb")" in qv-install_1.0.0_*.deb) ;; *) fail "package file named $(basename "$deb")" ;; esac

# lintian takes a few seconds: it runs while the rest is checked.
if [ "$release" = 1 ]; then
  lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 &
  lintian_pid=$!
fi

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
  reproducible_gzip "$root/usr/share/man/man1/$program.1.gz" || fail "no man page of $program as gzip -9n makes it"
done
# Hardened as Debian builds: relocations read-only and bound at start,
# fortified C library calls and the stack protector.
for program in qv-install qv-mkdist qv-sfx; do
  [ "$release" = 1 ] || break
  readelf -d "$root/usr/bin/$program" | grep -q 'BIND_NOW' || fail "$program is not linked with -z now"
  readelf -l --wide "$root/usr/bin/$program" | grep -q 'GNU_RELRO' || fail "$program is not linked with -z relro"
done
for program in qv-install qv-mkdist qv-sfx; do
  [ "$release" = 1 ] || break
  readelf --dyn-syms --wide "$root/usr/bin/$program" | grep -qE ' __[a-z_]+_chk@' ||
    fail "$program calls no fortified function"
  readelf --dyn-syms --wide "$root/usr/bin/$program" | grep -q ' __stack_chk_fail@' ||
    fail "$program has no stack protector"
done
for doc in copyright CHANGELOG.md changelog.gz; do
  [ -f "$root/usr/share/doc/qv-install/$doc" ] || fail "no /usr/share/doc/qv-install/$doc in the package"
done
reproducible_gzip "$root/usr/share/doc/qv-install/changelog.gz" || fail "the changelog is not as gzip -9n makes it"
changelog_version="$(zcat "$root/usr/share/doc/qv-install/changelog.gz" | dpkg-parsechangelog -l - -S Version)" ||
  fail "the changelog is not in Debian's format"
[ "$changelog_version" = 1.0.0 ] || fail "the changelog's latest version is $changelog_version"
[ -f "$root/usr/share/lintian/overrides/qv-install" ] || fail "no lintian overrides in the package"

# The sample application for the README's example of the package, which
# the example runner then runs against the unpacked programs and sample.
[ -x "$root/usr/share/doc/qv-install/examples/app/QUENVIS1/QV.BAT" ] ||
  fail "no sample application in /usr/share/doc/qv-install/examples/app"
bash "$(dirname "$0")/../e2e/doc_examples.sh" "$build" "$(dirname "$0")/../.." "$root" >"$tmp/examples.log" 2>&1 ||
  fail "the package's examples: $(cat "$tmp/examples.log")"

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

if [ -n "$lintian_pid" ]; then
  wait "$lintian_pid" || { lintian_pid=""; fail "lintian: $(grep -vE '^(N:|running with root)' "$tmp/lintian.log")"; }
  lintian_pid=""
fi
exit 0
