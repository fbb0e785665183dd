# Sourced by scripts/test and scripts/fuzz: both use one clang build with AddressSanitizer
# and UndefinedBehaviorSanitizer, whose libraries carry libFuzzer's coverage hooks, so the
# tests and the fuzz targets link the same objects and the project is compiled once.
# Sets `build` to its folder and configures it.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  # Run rather than sourced: it only says how it is used.
  usage() {
    cat <<'EOF'
usage: root=REPOSITORY; source scripts/sanitized-build.sh

Sourced by scripts/test and scripts/fuzz (and by hand, from the repository's root:
root=$PWD; source scripts/sanitized-build.sh): configures the clang build with
AddressSanitizer and UndefinedBehaviorSanitizer in build/test (PP_BUILD_DIR names another
folder) and sets `build` to that folder. Each target's files are compiled in batches
(a unity build); PP_UNITY=OFF compiles every file on its own. Run on its own it does
nothing.
EOF
  }
  case ${1:-} in -h | --help) usage; exit 0 ;; *) usage >&2; exit 2 ;; esac
fi
build=${PP_BUILD_DIR:-$root/build/test}
# A new folder is built with Ninja, which compiles a program's files while the libraries
# it links are still being built; a folder made before keeps its generator.
generator=()
[[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null && generator=(-G Ninja)
# A unity build reads the headers a target's files share once a batch of files instead of
# once a file: this build takes a quarter less processor time, the gcc release build of
# scripts/demo a third of its own. PP_UNITY=OFF compiles each file on its own, which suits
# a compiler cache and small edits.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_UNITY_BUILD="${PP_UNITY:-ON}" \
  -DPP_FUZZ=ON -DPP_TESTS=ON -DPP_BENCH=ON -DPP_WERROR="${PP_WERROR:-OFF}" >/dev/null
