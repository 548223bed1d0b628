#!/usr/bin/env bash
# Prints the path of the fastest engine build that this CPU can run.
dir=${1:-build/release}
flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)
has() { [[ " $flags " == *" $1 "* ]]; }
if has bmi2 && has avx2 && [ -x "$dir/varkon-x86-64-bmi2" ]; then
  echo "$dir/varkon-x86-64-bmi2"
elif has avx2 && [ -x "$dir/varkon-x86-64-avx2" ]; then
  echo "$dir/varkon-x86-64-avx2"
else
  echo "$dir/varkon-x86-64-modern"
fi
