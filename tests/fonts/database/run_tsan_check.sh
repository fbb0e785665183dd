#!/usr/bin/env bash
# Builds the eight-thread font-creation test under ThreadSanitizer in its own build
# folder (ThreadSanitizer cannot share a build with AddressSanitizer) and runs it.
# Takes about two minutes on a fresh folder, so CI does not run it.
set -euo pipefail
# The usage is the comment above.
usage() {
  echo "usage: tests/fonts/database/run_tsan_check.sh"
  echo
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
}
case ${1:-} in
  -h | --help) usage; exit 0 ;;
  "") ;;
  *) echo "run_tsan_check.sh: takes no arguments" >&2; usage >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${PP_TSAN_BUILD_DIR:-$root/build/tsan}
cmake -S "$root" -B "$build" -DPP_SANITIZE=OFF -DPP_WERROR=ON \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" --target fontdb_threads_test -j "$(nproc)"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} "$build/tests/fontdb_threads_test" --gtest_repeat=3
