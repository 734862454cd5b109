#!/bin/bash
# Compares two builds of vldstr on compare and every po command: standard output, standard
# error and exit status of each, on a generated pair of 200,000 strings, a mutated translation
# with thousands of findings and the German example.
#
# Usage: bench/same_output.sh OLD_VLDSTR NEW_VLDSTR WORK_DIR
# WORK_DIR gets the inputs (made once, with OLD_VLDSTR for the PO files) and the outputs.
set -u
if [ $# -ne 3 ]; then
  echo "usage: bench/same_output.sh OLD_VLDSTR NEW_VLDSTR WORK_DIR" >&2
  exit 2
fi
bench=$(cd "$(dirname "$0")" && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
mkdir -p "$3/out" && cd "$3" || exit 2
if [ ! -f mutnf.po ]; then
  python3 "$bench/make_pair.py" 200000 REF.STR TR.STR
  python3 "$bench/make_release.py" REF.STR NEW.STR
  python3 "$bench/mutate_translation.py" TR.STR MUT.STR
  cp "$bench/../examples/VLDDLL.STR" DEREF.STR
  cp "$bench/../examples/de/VLDDLL.STR" DETR.STR
  "$old" po export --translation TR.STR REF.STR >tr.po 2>/dev/null
  "$old" po export --translation MUT.STR REF.STR >mut.po 2>/dev/null
  "$old" po export --encoding CP1252 --translation DETR.STR DEREF.STR >de.po 2>/dev/null
  # The same without the fuzzy marks, so that import meets the faults itself.
  sed -e 's/^#, fuzzy, c-format$/#, c-format/' -e '/^#, fuzzy$/d' mut.po >mutnf.po
fi
cases=(
  "compare REF.STR TR.STR"
  "compare REF.STR MUT.STR"
  "compare --format=json REF.STR MUT.STR"
  "compare --format=sarif REF.STR MUT.STR"
  "compare --list-identical REF.STR TR.STR"
  "compare --encoding CP1252 DEREF.STR DETR.STR"
  "compare --encoding CP1252 --format=json DEREF.STR DETR.STR"
  "compare --encoding CP1252 --format=sarif DEREF.STR DETR.STR"
  "po export REF.STR"
  "po export --translation TR.STR REF.STR"
  "po export --translation MUT.STR REF.STR"
  "po export --encoding CP1252 --translation DETR.STR DEREF.STR"
  "po import REF.STR tr.po"
  "po import REF.STR mut.po"
  "po import REF.STR mutnf.po"
  "po import --keep-failing REF.STR mutnf.po"
  "po import --encoding CP1252 DEREF.STR de.po"
  "po update REF.STR TR.STR NEW.STR"
  "po update REF.STR MUT.STR NEW.STR"
  "po update --encoding CP1252 DEREF.STR DETR.STR DEREF.STR"
)
failed=0
i=0
for c in "${cases[@]}"; do
  i=$((i + 1))
  # shellcheck disable=SC2086
  "$old" $c >out/old$i.out 2>out/old$i.err
  echo $? >out/old$i.status
  # shellcheck disable=SC2086
  "$new" $c >out/new$i.out 2>out/new$i.err
  echo $? >out/new$i.status
  for part in out err status; do
    if ! cmp -s out/old$i.$part out/new$i.$part; then
      echo "differs: vldstr $c ($part)"
      failed=1
    fi
  done
done
[ $failed = 0 ] && echo "the same in all $i commands"
exit $failed
