#!/bin/bash
# Runs one fuzz target: every input of its seed corpus first (the regression
# cases among them), then new inputs for a few seconds. New inputs and the
# input of any failure go below the output folder, never into the seed
# corpus of the source tree.
#
#   run_fuzz.sh TARGET SEED_CORPUS OUTPUT_FOLDER SECONDS [libFuzzer options]
set -u
target="${1:?the fuzz target}"
seeds="${2:?the seed corpus}"
out="${3:?the output folder}"
seconds="${4:?the seconds to run}"
shift 4

[ -d "$seeds" ] || { echo "no seed corpus at $seeds" >&2; exit 1; }
rm -rf "$out/corpus"
mkdir -p "$out/corpus" "$out/artifacts"
# A scratch folder of its own for targets that write files.
export TMPDIR="$out/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$@" "$out/corpus" "$seeds"
status=$?
if [ $status -ne 0 ]; then
  echo "the input that failed is in $out/artifacts/" >&2
fi
exit $status
