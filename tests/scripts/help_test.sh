#!/usr/bin/env bash
# help_test.sh SOURCE_DIR [PROGRAM ...]: every script of the repository, and each
# PROGRAM, answers --help with its usage on stdout and exit code 0, and an unknown option
# with exit code 2 (a benchmark: non-zero), at once and doing nothing else: the build,
# package and download tools they would call are stand-ins that record any call. "At once"
# is within `answer_seconds`, which allows for a machine saturated by other work (a load
# of 40 on 8 cores, where a sanitized program took 17 to 34 s to answer) and is still far
# below any build.
set -uo pipefail
case ${1:-} in
  -h | --help)
    echo "usage: tests/scripts/help_test.sh SOURCE_DIR [PROGRAM ...]"
    echo
    sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0 ;;
  "" | -*) echo "usage: tests/scripts/help_test.sh SOURCE_DIR [PROGRAM ...]" >&2; exit 2 ;;
esac
source=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
for tool in cmake ctest make ninja cc gcc g++ c++ clang clang++ apt-get apt sudo dpkg-query npm npx node \
            python3-config pkg-config; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$work/calls" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"
answer_seconds=90
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# check NAME KIND COMMAND...: KIND "own" wants exit code 2 and a usage on stderr for the
# unknown option; "bench" wants only a non-zero exit code.
check() {
  local name=$1 kind=$2
  shift 2
  rm -f "$work/calls"
  local start=$SECONDS
  (cd "$work/run" && timeout "$answer_seconds" "$@" --help >"$work/out" 2>"$work/err")
  local rc=$?
  if [[ $kind == own ]]; then
    ((rc == 0)) || fail "$name --help: exit code $rc"
    grep -qi usage "$work/out" || fail "$name --help: no usage on stdout: $(head -c 300 "$work/out" "$work/err")"
  else
    ((rc == 0 || rc == 2)) || fail "$name --help: exit code $rc"
    [[ -s $work/out || -s $work/err ]] || fail "$name --help: said nothing"
  fi
  (cd "$work/run" && timeout "$answer_seconds" "$@" --no-such-option >"$work/out" 2>"$work/err")
  rc=$?
  if [[ $kind == own ]]; then
    ((rc == 2)) || fail "$name --no-such-option: exit code $rc"
    grep -qi usage "$work/err" || fail "$name --no-such-option: no usage on stderr: $(head -c 300 "$work/err")"
  else
    ((rc != 0 && rc != 124)) || fail "$name --no-such-option: exit code $rc"
  fi
  ((SECONDS - start <= 2 * answer_seconds)) || fail "$name: took $((SECONDS - start)) s to answer"
  [[ ! -s $work/calls ]] || fail "$name called: $(cat "$work/calls")"
  [[ -z $(ls -A "$work/run") ]] || fail "$name left: $(ls -A "$work/run")"
  rm -rf "$work/run" && mkdir "$work/run"
}

# Every executable file the repository tracks, and the sourced build script run alone.
scripts=()
while IFS= read -r file; do
  [[ -x $source/$file && $(head -c 2 "$source/$file") == '#!' ]] && scripts+=("$file")
done < <(git -C "$source" ls-files 2>/dev/null || (cd "$source" && find scripts .ci tests tools -type f | sed 's|^\./||'))
((${#scripts[@]} >= 7)) || fail "found only ${#scripts[@]} scripts: ${scripts[*]}"
for file in "${scripts[@]}"; do
  check "$file" own "$source/$file"
done
check scripts/sanitized-build.sh own bash "$source/scripts/sanitized-build.sh"
for program in "$@"; do
  case $(basename "$program") in
    *_bench) check "$(basename "$program")" bench "$program" ;;
    *) check "$(basename "$program")" own "$program" ;;
  esac
done
echo "$((${#scripts[@]} + 1 + $#)) scripts and programs checked, $failures failures"
((failures == 0))
