#!/usr/bin/env bash
# Installs the dependencies, builds the test configuration (clang, Debug,
# AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors, libFuzzer
# targets) and runs every test and every fuzz target over its seed corpus;
# then the platform, shell, graphics and widget tests once more under
# ThreadSanitizer (a second build, "<build>-tsan").
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${QUILLORY_TEST_BUILD:-$ROOT/build-test}
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-5}

bash scripts/deps.sh
bash scripts/check-rand.sh

cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILLORY_SANITIZE=ON -DQUILLORY_WERROR=ON -DQUILLORY_TESTS=ON -DQUILLORY_FUZZ=ON
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}

# The end-to-end tests drive real X input under Xvfb and take turns on one
# input lock; a failed test gets one more run, so focus taken by another
# program under load does not fail the suite.
run_tests() {
  ctest --test-dir "$BUILD" --output-on-failure --repeat until-pass:2 -j "$JOBS"
}
# Tests that open a real window need a display: run under Xvfb when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  # xvfb-run is a POSIX sh script, which drops exported bash functions.
  # -noreset: the server would otherwise reset whenever its last client leaves,
  # refusing the connections that parallel tests open meanwhile.
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$BUILD" --output-on-failure --repeat until-pass:2 -j "$JOBS"
else
  run_tests
fi

# ThreadSanitizer: the test programs of the threaded layers (platform, shell,
# graphics, widgets) built once more with -fsanitize=thread and run in parallel.
TSAN_BUILD=${QUILLORY_TSAN_BUILD:-$BUILD-tsan}
TSAN_TESTS=(test_platform test_app test_graphics test_widgets)
cmake -S . -B "$TSAN_BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILLORY_TSAN=ON -DQUILLORY_WERROR=ON -DQUILLORY_TESTS=ON -DQUILLORY_FUZZ=OFF
cmake --build "$TSAN_BUILD" -j "$JOBS" --target "${TSAN_TESTS[@]}"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# Runs every program given (paths) at once; fails when any of them fails.
tsan_run='fail=0; pids=(); for t in "$@"; do "$t" > "$t.tsan.log" 2>&1 & pids+=($!); done
  i=0; for p in "${pids[@]}"; do wait "$p" || { cat "${@:i+1:1}.tsan.log"; fail=1; }; i=$((i + 1)); done
  exit $fail'
tsan_paths=()
for t in "${TSAN_TESTS[@]}"; do tsan_paths+=("$TSAN_BUILD/tests/$t"); done
echo "ThreadSanitizer: ${TSAN_TESTS[*]}"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c "$tsan_run" tsan "${tsan_paths[@]}"
else
  bash -c "$tsan_run" tsan "${tsan_paths[@]}"
fi

shopt -s nullglob
for fz in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$fz" ] || continue
  name=$(basename "$fz"); name=${name#fuzz_}
  corpus="$ROOT/fuzz/corpus/$name"
  work=$(mktemp -d)
  echo "fuzz: $name for ${FUZZ_SECONDS}s"
  dirs=("$work"); [ -d "$corpus" ] && dirs+=("$corpus")
  "$fz" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "${dirs[@]}" > "$work.log" 2>&1 \
    || { cat "$work.log"; echo "fuzz target $name failed"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "All tests and fuzz targets passed."
