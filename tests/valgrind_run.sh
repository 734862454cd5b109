#!/usr/bin/env bash
# One end-to-end run of the program under valgrind memcheck: fails on any memory error and on
# any leak, reachable or not. Usage: valgrind_run.sh VALGRIND PROGRAM
set -euo pipefail
valgrind=$1
program=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# Escapes of every kind, CR LF, a line longer than 8191 bytes, a NUL and a final 0x1A.
{
  for i in $(seq 1 1000); do
    printf 'String %d: \\x41\\t\\065\\"q\\\\ \\n\r\n' "$i"
  done
  head -c 9000 /dev/zero | tr '\0' 'w'
  printf '\nnul \000 cut\nlast\\\x1a'
} >VLDDLL.STR
cp VLDDLL.STR source.copy

status=0
"$valgrind" --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=all "$program" >out.txt 2>valgrind.txt || status=$?
cat out.txt valgrind.txt
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ ! -s valgrind.txt ] || { echo "valgrind reported the above"; exit 1; }
grep -q 'VLDRES.STR successfully written from VLDDLL.STR (1004 strings)' out.txt
cmp -s VLDDLL.STR source.copy || { echo "the source was changed"; exit 1; }
echo "valgrind: no errors, no leaks"
