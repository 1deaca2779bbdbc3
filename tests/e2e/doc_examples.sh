#!/bin/bash
# The examples of the README, of every page in docs/ and of every man page,
# run as a user pastes them into a shell at the root of the source tree:
# with this build's programs (build/ and, for blocks that call them by name,
# first on PATH) and the test's own folder for /tmp.
#
#   doc_examples.sh BUILD SOURCE            every example
#   doc_examples.sh BUILD SOURCE ROOT       the examples of the installed
#       package's sample (/usr/share/doc/qv-install/examples) against the
#       package unpacked into ROOT: its programs, its sample
#
# An example that runs qv-install on a terminal installs the sample,
# answered as the docs say, and the run ends by telling where C:\QV lies;
# any other example must succeed. Examples run one after the other, as a
# user would try them: a second installation into the same C:\QV meets the
# menu of an existing directory, where choice 2 installs again.
#
# Blocks fenced ```sh setup are the build and test commands themselves,
# which the test command runs its own way: they are not run here, and may
# call nothing else.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$(cd "$1" && pwd)" QV_SOURCE="$(cd "$2" && pwd)"
package_root=""
[ -n "${3:-}" ] && package_root="$(cd "$3" && pwd)"
examples=/usr/share/doc/qv-install/examples
blocks="$E2E_TMP/blocks"
mkdir -p "$blocks"

# The ```sh blocks of a Markdown page, one file each, as NAME-N.txt; the
# ```sh setup blocks as NAME-setup-N.txt. A fence with any other info
# string (text, none) is no example.
markdown_blocks() {
  awk -v dir="$blocks" -v name="$2" '
    /^```sh$/ { n++; file = dir "/" name "-" n ".txt"; block = 1; next }
    /^```sh setup$/ { s++; file = dir "/" name "-setup-" s ".txt"; block = 1; next }
    /^```/ && block { block = 0; close(file); next }
    /^```/ { other = !other; next }
    block { print > file }
  ' "$1"
}
for page in "$QV_SOURCE/README.md" "$QV_SOURCE"/docs/*.md; do
  # An indented or otherwise fenced shell block would be an example the
  # test does not see.
  grep -nE '^ +```|^```(bash|shell|console)' "$page" &&
    e2e_fail "$(basename "$page") has a code block the test does not run: fence examples \`\`\`sh at the line's start"
done
markdown_blocks "$QV_SOURCE/README.md" readme
for page in "$QV_SOURCE"/docs/*.md; do
  markdown_blocks "$page" "docs-$(basename "$page" .md)"
done
[ -s "$blocks/readme-4.txt" ] || e2e_fail "the README's examples were not found"

# The README's installations from diskettes, images and an emulator, the
# blocks of that section, which the installer's man page shows too.
awk -v dir="$blocks" '
  /^## Diskettes, images and an emulator/ { section = 1; next }
  section && /^## / { exit }
  section && /^```sh$/ { n++; block = 1; next }
  block && /^```$/ { block = 0; next }
  block && !/^#/ { print > (dir "/section-" n ".txt") }
' "$QV_SOURCE/README.md"
[ -s "$blocks/section-4.txt" ] || e2e_fail "the README's section of installations has no four examples"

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

# The installer's man page shows the README's installations, in the same order.
cat "$blocks"/section-*.txt | cmp -s - <(cat "$blocks"/qv-install-*.txt) ||
  e2e_fail "the man page's examples differ from the README's: $(cat "$blocks"/section-*.txt |
    diff - <(cat "$blocks"/qv-install-*.txt))"
rm -f "$blocks"/section-*.txt

# The setup blocks call only the build and test commands.
for block in "$blocks"/*-setup-*.txt; do
  [ -e "$block" ] || continue
  while IFS= read -r line; do
    case "$line" in
      "" | "#"* | scripts/* | cmake\ * | ctest\ * | cpack* | "cd build"* | "sudo apt install "* | bench/* | build-fuzz/* | build/bench/*) ;;
      *) e2e_fail "$(basename "$block" .txt) is a setup block but runs: $line (fence it \`\`\`sh to run it as an example)" ;;
    esac
  done <"$block"
  rm -f "$block"
done

# The host folder of C: that an example sets up: DOSDRIVE_C, a mount line
# for c, or else the default hard disk.
c_folder() {
  local folder
  folder="$(grep -o 'DOSDRIVE_C=[^ ]*' "$1" | head -n 1 | cut -d= -f2)"
  [ -n "$folder" ] || folder="$(grep -o 'mount c [^ \\]*' "$1" | head -n 1 | cut -d' ' -f3)"
  [ -n "$folder" ] || folder="$XDG_DATA_HOME/qv-install/C"
  printf '%s\n' "$folder"
}

# True when the block starts qv-install on the terminal: it calls it, by
# name or as "$qv", with standard input not redirected.
interactive() {
  grep -vE '^qv=' "$1" | grep -E '"\$qv"|(^|&& |; |\(|[A-Z_]+=[^ ]* )qv-install( |\)|$)' | grep -qv '</dev/null'
}

# Runs one example (from the source root, with the shell a user has).
run_example() {
  local block="$1" script="${1%.txt}.sh" c qv_existed=0 bin="$QV_BUILD" sample="$QV_SOURCE/sample"
  if [ -n "$package_root" ]; then bin="$package_root/usr/bin" sample="$package_root$examples"; fi
  # /tmp/ first: the build may itself lie under /tmp.
  {
    printf 'PATH="%s:$PATH"\n' "$bin"
    sed -e "s#/tmp/#$E2E_TMP/#g" -e "s#$examples#$sample#g" \
      -e "s#\$PWD/build/#$QV_BUILD/#g" -e "s#\(^\|[ (]\)build/#\1$QV_BUILD/#g" "$block"
  } >"$script"
  if ! interactive "$block"; then
    (cd "$QV_SOURCE" && bash "$script" >"$E2E_TMP/out" 2>&1) ||
      e2e_fail "$(basename "$block") failed: $(cat "$E2E_TMP/out")"
    return
  fi
  c="$(c_folder "$script")"
  [ -d "$c/QV" ] && qv_existed=1
  # A C: that is a hard-disk image is made by the example itself.
  local image=0
  grep -qE 'DOSDRIVE_C=[^ ]*\.img|mount c [^ ]*\.img' "$script" && image=1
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
  if [ $image = 1 ]; then
    # The image's \QV as mtools reads it, at its partition's offset.
    local start at=""
    start="$(PATH="$PATH:/usr/sbin:/sbin" sfdisk -d "$c" 2>/dev/null | grep -o 'start= *[0-9]*' | head -n 1 | grep -o '[0-9]*')"
    [ -n "$start" ] && at="@@$((start * 512))"
    local listed
    listed="$(MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mdir -b -i "$c$at" ::QV | sed 's|.*/||' | LC_ALL=C sort)"
    [ "$listed" = "$(printf '%s\n' "${INSTALLED_SAMPLE[@]}")" ] || e2e_fail "the image's \\QV holds: $listed"
    e2e_wait_for_line "C:\\QV is \\QV in $c${start:+, partition 1}"
  else
    inst_expect_files "$c/QV" "${INSTALLED_SAMPLE[@]}"
    # After the run, on the normal screen.
    e2e_wait_for_line "C:\\QV is the host folder $c/QV"
  fi
  e2e_stop
}

ran=0
for block in "$blocks"/readme-*.txt "$blocks"/docs-*.txt "$blocks"/qv-*.txt; do
  [ -e "$block" ] || continue
  if [ -n "$package_root" ]; then grep -q "$examples" "$block" || continue; fi
  echo "example $(basename "$block" .txt)" >&2
  run_example "$block"
  ran=$((ran + 1))
done
[ $ran -gt 0 ] || e2e_fail "no example ran"
exit 0
