#!/usr/bin/env bash
# By hand: fuzzes the picture, music, command-line, show-file, shader-include and segment-description paths,
# and the drawing of checked shows, with libFuzzer.
#   scripts/fuzz.sh [target|all] [runs]      (default: all, 1000000 runs each)
# Installs clang and Debian's libFuzzer, builds build-fuzz/ (clang, the core
# instrumented for coverage, AddressSanitizer and UndefinedBehaviorSanitizer),
# then runs each target alone, starting from fuzz/corpus/<target>/ plus the
# seeds of fuzz/makeSeeds.sh, for the given number of executions. New inputs
# go to build-fuzz/corpus/<target>/; crashes to build-fuzz/crashes/<target>/.
# At the end one line per target: executions, exec/s, coverage (cov, ft),
# corpus size and crashes. `scripts/fuzz.sh merge` minimises what was found
# into fuzz/corpus/ (review it, then commit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(pictureFuzz musicFuzz commandLineFuzz showFuzz shaderIncludeFuzz segmentTagFuzz renderFuzz)
which=${1:-all}
runs=${2:-1000000}
build=$root/build-fuzz

packages=(clang libclang-rt-14-dev libfuzzer-14-dev ffmpeg)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "fuzz: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBRANTIVO_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$build" -j2 --target "${targets[@]}" showMusic

# The seeds: made fresh, so that a format the decoders read is never missing.
"$root/fuzz/makeSeeds.sh" "$build/seeds" "$build/show-root/music.ogg" >/dev/null

if [ "$which" = merge ]; then
  for t in "${targets[@]}"; do
    rm -rf "$build/merged/$t" && mkdir -p "$build/merged/$t" "$build/corpus/$t" "$build/seeds/$t"
    # Inputs cut short keep the committed corpora small (a few hundred KB in
    # all); libFuzzer keeps what still adds coverage.
    case $t in pictureFuzz) cut=300 ;; commandLineFuzz) cut=128 ;; showFuzz | renderFuzz) cut=4000 ;; *) cut=12000 ;; esac
    seeds=()
    [ "$t" = renderFuzz ] && seeds=("$root/fuzz/corpus/showFuzz")
    mkdir -p "$root/fuzz/corpus/$t"
    (cd "$build" && "$build/fuzz/$t" -merge=1 -max_len=$cut -close_fd_mask=2 "$build/merged/$t" "$root/fuzz/corpus/$t" "$build/corpus/$t" \
      "$build/seeds/$t" "${seeds[@]}") 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
    # A merge that kept nothing failed: the committed corpus stays as it is.
    if [ -z "$(ls -A "$build/merged/$t")" ]; then
      echo "$t: the merge kept no input; fuzz/corpus/$t left as it was"
      continue
    fi
    rm -rf "${root:?}/fuzz/corpus/$t" && cp -r "$build/merged/$t" "$root/fuzz/corpus/$t"
    echo "$t: $(ls "$root/fuzz/corpus/$t" | wc -l) files, $(du -sk "$root/fuzz/corpus/$t" | cut -f1) KB"
  done
  exit 0
fi

# What the system libraries keep for the life of the process (fontconfig,
# Mesa) is not a leak of ours; renderFuzz starts a window and its fonts.
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp
if [ "$which" = all ]; then selected=("${targets[@]}"); else selected=("$which"); fi
summary=()
for t in "${selected[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t" "$build/logs"
  jobs=${FUZZ_JOBS:-1}
  log=$build/logs/$t.log
  echo "fuzz: $t, $runs runs in $jobs process(es) (log: $log, .2, ...)"
  rm -f "$log" "$log".*
  start=$(date +%s)
  status=0
  # The music path prints a line per track it cannot play: stderr of the
  # target is closed (libFuzzer and the sanitizers still report).
  pids=()
  for ((j = 1; j <= jobs; j++)); do
    jobLog=$log
    ((j == 1)) || jobLog=$log.$j
    dict=()
    [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
    # Show files: as large as the player reads one (16 MiB), as reading is
    # linear in the size; libFuzzer still grows its inputs from small ones.
    [ "$t" = showFuzz ] && dict+=(-max_len=16777216)
    # Drawing shows starts from the show fuzzer's words and corpus, kept
    # small: each input draws a frame.
    seeds=()
    if [ "$t" = renderFuzz ]; then
      dict=(-dict="$root/fuzz/showFuzz.dict" -max_len=4096)
      seeds=("$root/fuzz/corpus/showFuzz")
    fi
    (cd "$build/crashes/$t" && "$build/fuzz/$t" -runs=$((runs / jobs)) -seed="$j" -close_fd_mask=2 "${dict[@]}" \
      -print_final_stats=1 -timeout=10 -rss_limit_mb=2560 -artifact_prefix="$build/crashes/$t/" \
      "$build/corpus/$t" "$root/fuzz/corpus/$t" "$build/seeds/$t" "${seeds[@]}") >"$jobLog" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
  seconds=$(( $(date +%s) - start ))
  executions=0
  rate=0
  for jobLog in "$log" "$log".*; do
    [ -f "$jobLog" ] || continue
    executions=$((executions + $(grep -oP 'stat::number_of_executed_units: *\K[0-9]+' "$jobLog" || echo 0)))
    rate=$((rate + $(grep -oP 'stat::average_exec_per_sec: *\K[0-9]+' "$jobLog" || echo 0)))
  done
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(grep -oP 'cov: \K[0-9]+' <<<"$last" || echo "?")
  ft=$(grep -oP 'ft: \K[0-9]+' <<<"$last" || echo "?")
  corpus=$(grep -oP 'corp: \K[0-9]+/[0-9]+[a-zA-Z]*' <<<"$last" || echo "?")
  crashes=$(find "$build/crashes/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  line="$t: $executions executions in ${seconds} s, $rate exec/s, cov $cov, ft $ft, corpus $corpus, crash files $crashes, exit $status"
  echo "$line"
  summary+=("$line")
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|SUMMARY|==[0-9]+==|runtime error|Test unit written' "$log" | head -20 || true
  fi
done
echo
echo "fuzz summary:"
printf '  %s\n' "${summary[@]}"
