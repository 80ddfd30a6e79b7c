#!/usr/bin/env bash
# Bytes the Nokia classes add to each game: every jar is patched twice on a
# copy, with and without the Nokia step, and the two results are compared;
# the whole growth against the original is printed too. Ends with the median
# and the largest Nokia figure.
#
#   bench/nokia_added_bytes.sh TALLWICK_CLI JAR...
# e.g. bench/nokia_added_bytes.sh build-test/bin/tallwick-cli tests/corpus/*/*.jar
# Jars without Nokia classes show nokia=0.
set -euo pipefail
cli=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
figures=()
for jar in "$@"; do
  name=$(basename "$jar")
  cp "$jar" "$work/with-$name"
  cp "$jar" "$work/without-$name"
  "$cli" -q --no-backup --no-jad --nokia "$work/with-$name" >/dev/null
  "$cli" -q --no-backup --no-jad --no-nokia "$work/without-$name" >/dev/null
  original=$(stat -c %s "$jar")
  with=$(stat -c %s "$work/with-$name")
  without=$(stat -c %s "$work/without-$name")
  nokia=$((with - without))
  printf '%-28s original %7d  growth %6d  nokia %6d\n' "$name" "$original" $((with - original)) "$nokia"
  [ "$nokia" -gt 0 ] && figures+=("$nokia")
done
if [ ${#figures[@]} -gt 0 ]; then
  sorted=($(printf '%s\n' "${figures[@]}" | sort -n))
  n=${#sorted[@]}
  if [ $((n % 2)) -eq 1 ]; then
    median=${sorted[$((n / 2))]}
  else
    median=$(((sorted[n / 2 - 1] + sorted[n / 2]) / 2))
  fi
  echo "Nokia games: $n, bytes added by Nokia classes: median $median, max ${sorted[$((n - 1))]}"
fi
