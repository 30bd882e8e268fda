#!/usr/bin/env bash
# Applying the real weekly nodediff (NODEDIFF.003 to NODELIST.362) and rebuilding the set, beside
# marlet-mkindex making the set from the resulting NODELIST.003 alone: the same bytes in, the
# same kind of set out, each timed by hyperfine as a whole process (wall clock) over the same
# number of runs, every run starting from the same files; median [min-max] and the ratio.
# Both results are checked first: the update's line and CRC, and an index equal to mkindex's.
#
# Run by scripts/bench as its "update" section (BENCH_BUILD, BENCH_SETS, BENCH_RUNS exported),
# or alone: bench/sections/update.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
b=${BENCH_BUILD:-build-bench}
runs=${BENCH_RUNS:-${1:-15}}
work=${BENCH_SETS:-$b/sets}/update
data=${MARLET_SHARED_DATA:-../shared/data}
if [ ! -f "$data/NODEDIFF.003" ] || [ ! -f "$data/NODELIST.362" ]; then
  echo "update: no NODEDIFF.003 and NODELIST.362 in $data; skipped"
  exit 0
fi
command -v hyperfine >/dev/null || { echo "update: hyperfine is missing (scripts/setup installs it)"; exit 0; }
if [ ! -x "$b/marlet-update" ]; then
  cmake -S . -B "$b" -DCMAKE_BUILD_TYPE=Release -DMARLET_BENCH=ON -DMARLET_TESTS=OFF >/dev/null
  cmake --build "$b" -j "$(nproc 2>/dev/null || echo 2)" --target marlet-update marlet-mkindex >/dev/null
fi
up=$(realpath "$b/marlet-update")
mk=$(realpath "$b/marlet-mkindex")

rm -rf "$work"
mkdir -p "$work"
"$mk" "$data/NODELIST.362" "$work/base" >/dev/null

# Checked once, outside the timing: the line for scripts, the CRC, and the index mkindex makes.
cp -a "$work/base" "$work/check"
line=$("$up" "$work/check" "$data/NODEDIFF.003")
want="NODELIST.003: 33583 nodes, CRC 02616 ok: 49 added, 165 removed, 303 changed"
if [ "$line" != "$want" ]; then
  echo "update: wrong result: \"$line\", wanted \"$want\"" >&2
  exit 3
fi
cp "$work/check/NODELIST.003" "$work/NODELIST.003"
"$mk" "$work/NODELIST.003" "$work/fresh" >/dev/null
if ! cmp -s "$work/check/USERLIST.QMX" "$work/fresh/USERLIST.QMX"; then
  echo "update: the updated index is not the one marlet-mkindex makes from NODELIST.003" >&2
  exit 3
fi

# Each run starts from the same files: a fresh copy of the 1996 set, an empty output directory.
hyperfine -N --runs "$runs" --warmup 2 --style none --export-csv "$work/times.csv" \
  --prepare "sh -c 'rm -rf $work/set && cp -a $work/base $work/set'" "$up $work/set $data/NODEDIFF.003" \
  --prepare "rm -rf $work/out" "$mk $work/NODELIST.003 $work/out" >/dev/null

# times.csv: command,mean,stddev,median,user,system,min,max (seconds)
awk -F, -v runs="$runs" '
  NR == 2 { um = $4; ulo = $7; uhi = $8 }
  NR == 3 { mm = $4; mlo = $7; mhi = $8 }
  END {
    printf "\nApplying NODEDIFF.003 to the 1996 set and rebuilding it, beside marlet-mkindex on the resulting\n"
    printf "NODELIST.003 alone (whole processes, wall clock, %d runs each: median [min-max]).\n\n", runs
    printf "| step                                   | time                       |\n"
    printf "|----------------------------------------|----------------------------|\n"
    printf "| marlet-update SET NODEDIFF.003         | %-26s |\n", sprintf("%.1f ms [%.1f-%.1f]", um * 1000, ulo * 1000, uhi * 1000)
    printf "| marlet-mkindex NODELIST.003 OUT        | %-26s |\n", sprintf("%.1f ms [%.1f-%.1f]", mm * 1000, mlo * 1000, mhi * 1000)
    printf "| ratio (the aim: at most 2)             | %-26s |\n", sprintf("%.2f", um / mm)
  }' "$work/times.csv"
