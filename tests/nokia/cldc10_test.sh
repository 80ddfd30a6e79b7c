#!/usr/bin/env bash
# The Nokia package's build refuses what a CLDC 1.0 phone refuses: each
# fixture folder is compiled and checked as the package is, and the outcome
# and the reason must be the ones in the table.
# Exits 77 (skipped) when ecj or python3 is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../resources/nokia/build.sh"
for tool in ecj python3; do
  command -v "$tool" >/dev/null || { echo "$tool not found"; exit 77; }
done

# fixture | expected exit (0 passes, 1 fails) | text the output must hold
cases=(
  "uses_double|1|fixture/Half.class: uses ddiv in of at"
  "uses_float_field|1|fixture/Ratio.class: uses float in field ratio F"
  "uses_weak_reference|1|The import java.lang.ref cannot be resolved"
  "uses_float_class|1|Float cannot be resolved"
  "uses_cldc11_api|1|The method nextInt() in the type Random is not applicable for the arguments (int)"
  "integer_only|0|"
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r fixture want text <<<"$row"
  output=$(bash "$build" --check "$here/cldc10/$fixture" 2>&1)
  status=$?
  [ "$status" -ne 0 ] && status=1
  if [ "$status" != "$want" ]; then
    echo "FAIL $fixture: exit $status, expected $want"; echo "$output"; failed=1
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<<"$output"; then
    echo "FAIL $fixture: output lacks '$text'"; echo "$output"; failed=1
  else
    echo "ok   $fixture${text:+: $text}"
  fi
done
exit $failed
