#!/usr/bin/env bash
# The stress run of the work that continues on futures other threads finish: the suspect tests,
# run thousands of times, several copies at once on fewer processors than copies so that they
# stay under load, and the continuation helpers' tests under ThreadSanitizer. Not part of the
# normal suite; `scripts/test.sh` runs a short version.
#
#   tests/stress/stress_async.sh BUILD [RUNS] [COPIES] [CPUS] [TSAN_BUILD] [TSAN_RUNS]
#
#   BUILD       the build folder holding base_tests, transfer_tests and review_local_tests
#   RUNS        runs of each suspect test, over all copies (default 3000)
#   COPIES      test processes at once (default 3)
#   CPUS        the processors the copies share, as taskset takes them (default: the first two
#               this process may use)
#   TSAN_BUILD  a build configured with -DKORVANE_SANITIZE=ON -DKORVANE_SANITIZERS=thread
#               (clang) holding base_tests; none: no ThreadSanitizer run
#   TSAN_RUNS   runs of the helpers' tests there (default RUNS / 10)
#
# STRESS_ONLY=<suite name> runs that suite alone (streamed-write, review-store-children,
# continuation-helpers, continuation-helpers-tsan).
#
# Prints the runs, crashes (a process that ended by a signal or an abort), other failures and
# ThreadSanitizer reports of each suite, keeps the output of every failing process under
# BUILD/stress-logs, and fails unless all of them are 0.
set -uo pipefail

build=$(realpath "${1:?usage: stress_async.sh BUILD [RUNS] [COPIES] [CPUS] [TSAN_BUILD] [TSAN_RUNS]}")
runs=${2:-3000}
copies=${3:-3}
# The first two processors of this process's own set ("0-3,6" gives "0,1").
first_two_cpus() {
    local list listed=() part
    list=$(taskset -cp $$ | sed 's/.*: //')
    for part in ${list//,/ }; do
        if [[ $part == *-* ]]; then
            listed+=($(seq "${part%-*}" "${part#*-}"))
        else
            listed+=("$part")
        fi
    done
    local two=("${listed[@]:0:2}")
    (IFS=,; echo "${two[*]}")
}
cpus=${4:-$(first_two_cpus)}
tsan_build=${5:-}
tsan_runs=${6:-$((runs / 10))}
here=$(dirname "$(realpath "$0")")
logs="$build/stress-logs${STRESS_ONLY:+-$STRESS_ONLY}"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen

# One suite: its name, program, test filter and the runs each process makes (--gtest_repeat).
helpers_filter='WhenFinished.*:SharedFutureResult.*:SharedPromise.*:MutationQueue.*:BackgroundWork.*'
suites=(
    "streamed-write|$build/tests/transfer/transfer_tests|StreamedFileWrite.StretchesLandInPlaceWithTheDigestsOfTheirBytes|50"
    "review-store-children|$build/tests/review/review_local_tests|LocalReviewStoreProcessesTest.TwoWindowsShareOneGuestAndOneWriteOfAGeneration:LocalReviewStoreProcessesTest.AWindowWaitsWhileAnotherHoldsTheLock|5"
    "continuation-helpers|$build/tests/base/base_tests|$helpers_filter|5"
)

# Runs `program` with `filter`, `repeat` times a process, until the copy has made `target` runs;
# writes "runs crashes failures reports" to `tally`.
run_copy() {
    local name=$1 program=$2 filter=$3 repeat=$4 target=$5 tally=$6 environment=$7
    local done_runs=0 crashes=0 failures=0 reports=0 process=0 out status
    while ((done_runs < target)); do
        process=$((process + 1))
        out="$logs/$name.$BASHPID.$process.log"
        env $environment nice -n 10 taskset -c "$cpus" timeout 900 "$program" \
            --gtest_filter="$filter" --gtest_repeat="$repeat" --gtest_brief=1 >"$out" 2>&1
        status=$?
        done_runs=$((done_runs + repeat))
        local found
        found=$(grep -c "WARNING: ThreadSanitizer" "$out")
        reports=$((reports + found))
        if ((status > 128 || status == 134 || status == 124)) \
            || grep -qE "double free|corruption|Segmentation|Aborted" "$out"; then
            crashes=$((crashes + 1))
        elif ((status != 0 && found == 0)); then
            failures=$((failures + 1))
        elif ((status == 0 && found == 0)); then
            rm -f "$out"
        fi
    done
    echo "$done_runs $crashes $failures $reports" >"$tally"
}

# Runs one suite in `copies` copies at once and prints its counts; returns 1 on any fault.
run_suite() {
    local name=$1 program=$2 filter=$3 repeat=$4 total=$5 environment=${6:-}
    if [[ ! -x $program ]]; then
        echo "$name: $program is missing" >&2
        return 1
    fi
    local per_copy=$(((total + copies - 1) / copies))
    repeat=$((repeat < per_copy ? repeat : per_copy)) # a short run stays short
    local copy pids=()
    for ((copy = 0; copy < copies; copy++)); do
        run_copy "$name" "$program" "$filter" "$repeat" "$per_copy" "$logs/$name.tally.$copy" \
            "$environment" &
        pids+=($!)
    done
    wait "${pids[@]}"
    local all=0 crashes=0 failures=0 reports=0 r c f t
    for ((copy = 0; copy < copies; copy++)); do
        read -r r c f t <"$logs/$name.tally.$copy"
        all=$((all + r)) crashes=$((crashes + c)) failures=$((failures + f)) reports=$((reports + t))
    done
    printf '%-28s runs %7d  copies %d  crashes %d  failures %d  sanitizer reports %d\n' \
        "$name" "$all" "$copies" "$crashes" "$failures" "$reports"
    ((crashes == 0 && failures == 0 && reports == 0))
}

verdict=0
only=${STRESS_ONLY:-}
for suite in "${suites[@]}"; do
    IFS='|' read -r name program filter repeat <<<"$suite"
    [[ -z $only || $only == "$name" ]] || continue
    run_suite "$name" "$program" "$filter" "$repeat" "$runs" || verdict=1
done
if [[ -n $tsan_build && ( -z $only || $only == continuation-helpers-tsan ) ]]; then
    # Qt is not built with the sanitizer: the options and suppressions leave out only what
    # Qt's own code does (see the suppressions file).
    tsan_options="TSAN_OPTIONS=halt_on_error=0:second_deadlock_stack=1:ignore_interceptors_accesses=1"
    tsan_options+=":suppressions=$here/tsan_suppressions.txt"
    run_suite "continuation-helpers-tsan" "$(realpath "$tsan_build")/tests/base/base_tests" \
        "$helpers_filter" 5 "$tsan_runs" "$tsan_options" || verdict=1
fi
if ((verdict != 0)); then
    echo "The output of each failing process is in $logs." >&2
fi
exit "$verdict"
