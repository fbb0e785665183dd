# Sourced by scripts/test and scripts/fuzz: both use one clang build with AddressSanitizer
# and UndefinedBehaviorSanitizer, whose libraries carry libFuzzer's coverage hooks, so the
# tests and the fuzz targets link the same objects and the project is compiled once.
# Sets `build` to its folder and configures it.
build=${PP_BUILD_DIR:-$root/build/test}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPP_FUZZ=ON -DPP_TESTS=ON -DPP_BENCH=ON -DPP_WERROR="${PP_WERROR:-OFF}" >/dev/null
