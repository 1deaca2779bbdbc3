#!/bin/bash
# The examples of the README and of every man page, run as a user pastes
# them into a shell at the root of the source tree (with this build's
# programs, and the test's own folder for /tmp). README blocks call the
# programs in build/; man page blocks call them by name, as installed, so
# the build is put first on PATH. An example that runs qv-install installs
# the sample, and the run ends by telling where C:\QV lies; any other
# example must succeed. Examples run one after the other, as a user would
# try them: a second installation into the same C:\QV meets the menu of an
# existing directory, where choice 2 installs again.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$(cd "$1" && pwd)" QV_SOURCE="$(cd "$2" && pwd)"
blocks="$E2E_TMP/blocks"
mkdir -p "$blocks"

# The ```sh blocks of the README's examples, one file each, comments left out.
awk -v dir="$blocks" '
  /^- \*\*Examples\.\*\*/ { examples = 1; next }
  examples && /^- \*\*/ { exit }
  examples && /^ *```sh$/ { n++; block = 1; next }
  block && /^ *```$/ { block = 0; next }
  block && !/^ *#/ { sub(/^  /, ""); print > (dir "/readme-" n ".txt") }
' "$QV_SOURCE/README.md"
[ -s "$blocks/readme-4.txt" ] || e2e_fail "the README's four examples were not found"

# The example blocks of each man page: from .EX to .EE, with the roff
# escapes a shell line needs turned back into its characters.
for page in "$QV_SOURCE"/man/*.1; do
  name="$(basename "$page" .1)"
  awk -v dir="$blocks" -v name="$name" '
    /^\.EX$/ { n++; block = 1; next }
    /^\.EE$/ { block = 0; next }
    block { print > (dir "/" name "-" n ".txt") }
  ' "$page"
  [ -s "$blocks/$name-1.txt" ] || e2e_fail "$name.1 has no example block (.EX ... .EE)"
  # Lines between .nf and .fi would be examples the test does not see.
  grep -q '^\.nf$' "$page" && e2e_fail "$name.1 marks an example with .nf: use .EX and .EE"
done
for file in "$blocks"/qv-*.txt; do
  sed -i -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\&//g' -e 's/\\e/\\/g' "$file"
done

# The installer's man page shows the README's commands, in the same order.
cat "$blocks"/readme-*.txt | cmp -s - <(cat "$blocks"/qv-install-*.txt) ||
  e2e_fail "the man page's examples differ from the README's: $(cat "$blocks"/readme-*.txt |
    diff - <(cat "$blocks"/qv-install-*.txt))"

# The host folder of C: that an example sets up: DOSDRIVE_C, a mount line
# for c, or else the default hard disk.
c_folder() {
  local folder
  folder="$(grep -o 'DOSDRIVE_C=[^ ]*' "$1" | head -n 1 | cut -d= -f2)"
  [ -n "$folder" ] || folder="$(grep -o 'mount c [^ \\]*' "$1" | head -n 1 | cut -d' ' -f3)"
  [ -n "$folder" ] || folder="$XDG_DATA_HOME/qv-install/C"
  printf '%s\n' "$folder"
}

# Runs one example (from the source root, with the shell a user has).
run_example() {
  local block="$1" script="${1%.txt}.sh" c qv_existed=0
  # /tmp/ first: the build may itself lie under /tmp.
  {
    case "$(basename "$block")" in qv-*) printf 'PATH="%s:$PATH"\n' "$QV_BUILD" ;; esac
    sed -e "s#/tmp/#$E2E_TMP/#g" -e "s#\$PWD/build/#$QV_BUILD/#g" -e "s#^build/#$QV_BUILD/#" "$block"
  } >"$script"
  if ! grep -q 'qv-install' "$block"; then
    (cd "$QV_SOURCE" && bash "$script" >"$E2E_TMP/out" 2>&1) ||
      e2e_fail "$(basename "$block") failed: $(cat "$E2E_TMP/out")"
    return
  fi
  c="$(c_folder "$script")"
  [ -d "$c/QV" ] && qv_existed=1
  e2e_start "$QV_SOURCE" bash "$script"
  E2E_TIMEOUT=30 inst_opening n
  inst_target
  if [ $qv_existed = 1 ]; then
    E2E_TIMEOUT=30 e2e_wait_for "The directory \\QV already exists OR could NOT be created."
    e2e_wait_for "Enter your choice ( 1, 2, or 3 )"
    e2e_send 2
  fi
  inst_disks_and_manuals "$(grep -qE 'DISK2|--layout images' "$block" && echo disks)"
  inst_expect_completion
  inst_expect_files "$c/QV" "${INSTALLED_SAMPLE[@]}"
  # After the run, on the normal screen.
  e2e_wait_for_line "C:\\QV is the host folder $c/QV"
  e2e_stop
}

for block in "$blocks"/readme-*.txt "$blocks"/qv-*.txt; do
  echo "example $(basename "$block" .txt)" >&2
  run_example "$block"
done
exit 0
