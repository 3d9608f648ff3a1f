#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for the given number of seconds,
# all at once, and reports per target the executions and executions per
# second from libFuzzer's final statistics. Inputs it finds go to
# <build-dir>/fuzz-scratch/<name>/corpus, never into the repository's corpus.
# Exits non-zero when a target found a crash, a leak, a timeout or ran out
# of memory, and names the input that shows it.
#
#   fuzz/run_fuzz.sh <build-dir> <seconds-per-target> [target ...]
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <seconds-per-target> [target ...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(pcx logo ansi art term_keys line_editor door)

# The same extra flags as the CTest tests (fuzz/CMakeLists.txt).
flags_for() {
  case "$1" in
    pcx) echo "-max_len=70000 -close_fd_mask=2" ;;
    logo) echo "-max_len=66000 -close_fd_mask=2" ;;
    art) echo "-max_len=20000" ;;
    *) echo "" ;;
  esac
}

declare -A pids
for t in "${targets[@]}"; do
  bin="$build/fuzz/${t}_fuzz"
  if [ ! -x "$bin" ]; then
    echo "$t: no $bin (configure with -DZENTH_FUZZ=ON and build ${t}_fuzz)" >&2
    exit 2
  fi
  scratch="$build/fuzz-scratch/$t"
  rm -rf "$scratch/run-artifacts"
  mkdir -p "$scratch/corpus" "$scratch/run-artifacts"
  # shellcheck disable=SC2046
  "$bin" $(flags_for "$t") -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$scratch/run-artifacts/" "$scratch/corpus" "$here/corpus/$t" \
    >"$scratch/run.log" 2>&1 &
  pids[$t]=$!
done

status=0
printf '%-12s %14s %10s %8s %8s  %s\n' target executions execs/s corpus rss_mb result
for t in "${targets[@]}"; do
  wait "${pids[$t]}"
  rc=$?
  scratch="$build/fuzz-scratch/$t"
  log="$scratch/run.log"
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  runs=$(stat number_of_executed_units)
  speed=$(stat average_exec_per_sec)
  rss=$(stat peak_rss_mb)
  corpus=$(find "$scratch/corpus" -type f | wc -l)
  found=$(find "$scratch/run-artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | sort)
  result=ok
  if [ -n "$found" ] || [ "$rc" -ne 0 ]; then
    status=1
    result="FOUND (exit $rc): ${found:-see $log}"
  fi
  printf '%-12s %14s %10s %8s %8s  %s\n' "$t" "${runs:--}" "${speed:--}" "$corpus" "${rss:--}" "$result"
done
exit $status
