#!/bin/sh
# The checker given a file larger than the memory it may use: it says so in words and ends with 2,
# never with an uncaught error.   out_of_memory_test.sh CHECKER
set -u
file=$(mktemp)
trap 'rm -f "$file"' EXIT
# Ten million bytes of small numbers: a few hundred megabytes once parsed.
{ printf '['; yes '0,' | head -n 5000000 | tr -d '\n'; printf '0]'; } >"$file"
out=$( (ulimit -v 150000 && exec "$1" "$file") 2>&1)
status=$?
echo "$out"
[ "$status" -eq 2 ] || { echo "exit status $status, not 2"; exit 1; }
case $out in
  *"not enough memory to read it whole"*) exit 0 ;;
  *) echo "the words are missing"; exit 1 ;;
esac
