#!/usr/bin/env bash
# Renders the show in N segments on machines that share the current folder,
# through GNU parallel (local jobs, or hosts over ssh) or as a Slurm job array,
# then joins them into one video. Segments already finished are not redone:
# running the same command again after a failure renders only what is missing,
# and after the show or the options changed, only the segments drawn from
# something else (each segment run keeps a finished file that matches it).
#
#   scripts/render-farm.sh [options] OUT.mp4 [-- RENDER-OPTIONS...]
#     --segments N       segments to divide the range into (default 8)
#     --engine ENGINE    parallel (default) or slurm
#     --jobs J           parallel: segments at once on each host (default 1)
#     --sshlogin LOGINS  parallel: hosts, as GNU parallel takes them (comma-separated; ':' is this machine)
#     --wait             slurm: wait for the join to end (sbatch --wait) and return its status
#     --brantivo PATH    the player on every host (default: brantivo on the PATH)
#     --dry-run          print the commands, run nothing
# RENDER-OPTIONS go to every segment (--mode, --fps, --from, --to, --quality,
# --scale, --show, --audio, --preroll); --show also goes to the join. Segment
# files and logs are written beside OUT.
set -euo pipefail

usage() { sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-2}"; }
die() { echo "render-farm: $*" >&2; exit 2; }

segments=8 engine=parallel jobs=1 sshlogin="" wait=0 brantivo=brantivo dry=0
while (($#)); do
  case $1 in
    --segments) segments=${2:?}; shift 2 ;;
    --engine) engine=${2:?}; shift 2 ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    --sshlogin) sshlogin=${2:?}; shift 2 ;;
    --wait) wait=1; shift ;;
    --brantivo) brantivo=${2:?}; shift 2 ;;
    --dry-run) dry=1; shift ;;
    -h|--help) usage 0 ;;
    --) die "give OUT.mp4 before --" ;;
    -*) die "unknown option $1 (see --help)" ;;
    *) break ;;
  esac
done
(($#)) || usage
out=$1; shift
if (($#)); then [ "$1" = -- ] || die "render options follow --"; shift; fi
render_options=("$@")
[[ $segments =~ ^[1-9][0-9]{0,3}$ ]] || die "--segments expects a whole number from 1 to 9999, not '$segments'"
[[ $jobs =~ ^[1-9][0-9]{0,2}$ ]] || die "--jobs expects a whole number from 1 to 999, not '$jobs'"
case $engine in parallel|slurm) ;; *) die "--engine is parallel or slurm, not '$engine'" ;; esac
case ${out,,} in *.mp4|*.mkv) ;; *) die "OUT is a video file ending in .mp4 or .mkv, not '$out'" ;; esac
[ "$engine" = slurm ] || ((wait == 0)) || die "--wait goes with --engine slurm"
[ "$engine" = parallel ] || [ -z "$sshlogin" ] || die "--sshlogin goes with --engine parallel"

# The join needs the show the segments drew (its music makes the sound).
join_options=()
for ((i = 0; i < ${#render_options[@]}; ++i)); do
  if [ "${render_options[i]}" = --show ]; then join_options+=(--show "${render_options[i + 1]:-}"); fi
done

# The segment files, named as the player names them: show.segment-03-of-12.mp4.
folder=$(dirname -- "$out") base=$(basename -- "$out")
stem=${base%.*} extension=${base##*.}
segment_file() { printf '%s/%s.segment-%0*d-of-%d.%s' "$folder" "$stem" "${#segments}" "$1" "$segments" "$extension"; }
all=() missing=() present=()
for ((i = 1; i <= segments; ++i)); do
  all+=("$(segment_file "$i")")
  if [ -f "$(segment_file "$i")" ]; then present+=("$i"); else missing+=("$i"); fi
done
echo "render-farm: $((segments - ${#missing[@]})) of $segments segments of $out are done; ${#missing[@]} to render"
# A finished segment may be stale (drawn from another show or range): its own
# run keeps it when it matches and draws it again when not, so every segment
# runs; the ones that are there go last, after the missing ones.
todo=("${missing[@]}" "${present[@]}")

quoted() { printf '%q ' "$@"; }
segment_command=("$brantivo" --render "$out" --quiet "${render_options[@]}")
join_command=("$brantivo" --join "$out" "${all[@]}" --quiet "${join_options[@]}")
run() { echo "+ $(quoted "$@")"; ((dry)) || "$@"; }

log="$folder/$stem"
if [ "$engine" = parallel ]; then
  hosts=()
  [ -z "$sshlogin" ] || hosts=(--sshlogin "$sshlogin" --workdir "$PWD")
  # Each segment's messages go to its log beside OUT, on whichever host it
  # runs (they share the folder); GNU parallel's own record of the jobs too.
  job="$(quoted "${segment_command[@]}")--segment {}/$segments > $(printf %q "$log").segment-{}.log 2>&1"
  echo "+ parallel --jobs $jobs ${hosts[*]} $job ::: ${todo[*]}"
  if ((!dry)) && ! parallel --will-cite --jobs "$jobs" "${hosts[@]}" --joblog "$log.jobs.log" "$job" ::: "${todo[@]}"; then
    echo "render-farm: a segment failed (see $log.segment-I.log and $log.jobs.log); run the same command again to render what is missing" >&2
    exit 1
  fi
  echo "+ $(quoted "${join_command[@]}")> $(printf %q "$log").join.log 2>&1"
  ((dry)) && exit 0
  if ! "${join_command[@]}" > "$log.join.log" 2>&1; then
    cat "$log.join.log" >&2
    exit 1
  fi
  echo "render-farm: joined $out; logs are $log.segment-I.log and $log.join.log"
  exit
fi

# Slurm: one array task per segment, and the join once all of them succeeded.
dependency=()
if ((${#todo[@]})); then
  list=$(IFS=,; echo "${todo[*]}")
  wrap="$(quoted "${segment_command[@]}") --segment \"\$SLURM_ARRAY_TASK_ID/$segments\""
  echo "+ sbatch --array=$list --wrap $wrap"
  if ((dry)); then array=ARRAY; else
    array=$(sbatch --parsable --job-name=brantivo-segments --chdir="$PWD" --array="$list" \
      --output="$log.segment-%a.log" --wrap "$wrap")
    array=${array%%;*}
  fi
  echo "render-farm: submitted segments $list of $segments as array job $array"
  dependency=(--dependency="afterok:$array" --kill-on-invalid-dep=yes)
fi
waiting=()
((wait == 0)) || waiting=(--wait)
wrap=$(quoted "${join_command[@]}")
echo "+ sbatch ${dependency[*]} --wrap $wrap"
((dry)) && exit 0
set +e
join=$(sbatch --parsable --job-name=brantivo-join --chdir="$PWD" --output="$log.join.log" "${dependency[@]}" \
  "${waiting[@]}" --wrap "$wrap")
status=$?
set -e
echo "render-farm: submitted the join as job ${join%%;*}${dependency:+ after array job ${array:-}}; its log is $log.join.log"
exit $status
