#!/usr/bin/env bash
# Builds the programs and the sample distribution, then runs the installer on
# it in this terminal: drive A: holds the distribution, drive C: is a fresh
# empty hard disk in the build tree.
#
#   scripts/demo.sh           one folder with everything on drive A:
#   scripts/demo.sh --disks   three diskettes in a removable drive A:
#                             (press F12 at the disk prompts to change disks)
#   scripts/demo.sh --images  the same diskettes as three 1.44 MB images
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

layout=single
case "${1:-}" in
  "") ;;
  --disks) layout=disks ;;
  --images) layout=images ;;
  -h|--help)
    sed -n '2,9s/^# \{0,1\}//p' "$0"
    exit 0 ;;
  *)
    echo "usage: scripts/demo.sh [--disks | --images]" >&2
    exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "usage: scripts/demo.sh [--disks | --images]" >&2
  exit 2
fi

scripts/install-deps.sh
cmake --preset default
# Only the three programs: the tests are scripts/test.sh's business, and
# building them would keep a new user waiting.
cmake --build --preset default --target qv-install qv-mkdist qv-sfx

demo="$root/build/demo"
dist="$demo/distribution"
drive_c="$demo/drive-c"
rm -rf "$dist" "$drive_c"
mkdir -p "$dist" "$drive_c"
"$root/build/qv-mkdist" --layout "$layout" "$root/sample/app" "$dist"

# Only the demo's two drives: drive letters set in the caller's environment
# would change what the installer sees.
while IFS='=' read -r name _; do
  case "$name" in DOSDRIVE_?) unset "$name" ;; esac
done < <(env)
if [ "$layout" = disks ]; then
  export DOSDRIVE_A="$dist/DISK1:$dist/DISK2:$dist/DISK3"
  start="$dist/DISK1"
  echo "Drive A: holds three diskettes; press F12 at a disk prompt to change disks."
elif [ "$layout" = images ]; then
  # Started beside the images, on no drive: the installer starts on A:.
  export DOSDRIVE_A="$dist/DISK1.IMG:$dist/DISK2.IMG:$dist/DISK3.IMG"
  start="$dist"
  echo "Drive A: holds three diskette images; press F12 at a disk prompt to change disks."
else
  export DOSDRIVE_A="$dist"
  start="$dist"
fi
export DOSDRIVE_C="$drive_c"

status=0
(cd "$start" && "$root/build/qv-install") || status=$?

echo
echo "Drive C: is the host folder $drive_c"
if [ -d "$drive_c/QV" ]; then
  echo "Try it:  (cd '$drive_c/QV' && ./QV.BAT)"
else
  found=$(find "$drive_c" -mindepth 1 -maxdepth 3 -type d | head -5)
  if [ -n "$found" ]; then
    echo "Directories made on C: ${found//$'\n'/ }"
  fi
fi
exit $status
