#!/usr/bin/env bash
# Installs a build into a temporary prefix, as `cmake --install BUILD --prefix PREFIX`
# does for a user, and builds against it: hello.c through the pkg-config line of the
# README as C99, C11 and C17 with warnings as errors, and a CMake project
# (user_project.cmake, hello.c, headers.cpp) that finds the five libraries with
# find_package; runs each program and checks the PDF it writes with
# qpdf --check and pdftotext, and plays a sample job through the installed printjob.
# The install runs under umask 077 and the modes of the Settings, CustomSettings and log
# folders are checked.
# CC names the C compiler (default cc), CXX the C++ one (default c++),
# PP_INSTALL_CHECK_FLAGS flags for compiling and linking the programs and
# PP_INSTALL_CHECK_LINK_FLAGS for linking them (the sanitizer build wants its runtime in
# them).
set -euo pipefail
usage() {
  echo "usage: tests/install/check_install.sh BUILD_DIR"
  echo
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
}
case ${1:-} in
  -h | --help) usage; exit 0 ;;
  "" | -*) usage >&2; exit 2 ;;
esac
(($# == 1)) || { usage >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
cc=${CC:-cc}
cxx=${CXX:-c++}
read -r -a flags <<<"${PP_INSTALL_CHECK_FLAGS:-}"
read -r -a link_flags <<<"${PP_INSTALL_CHECK_LINK_FLAGS:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
# As an administrator with umask 077 installs: the folders every user's jobs read or
# write still get the modes a shared installation needs.
(umask 077 && cmake --install "$build" --prefix "$prefix" >"$work/install.log")
for entry in .:755 Settings:755 CustomSettings:755 log:1777; do
  mode=$(stat -c %a "$prefix/lib/pdfprinter/${entry%%:*}")
  [[ $mode == "${entry##*:}" ]] || { echo "FAIL: lib/pdfprinter/${entry%%:*} has mode $mode, not ${entry##*:}"; exit 1; }
done
echo "install: lib/pdfprinter/, its Settings/ and CustomSettings/ are 755, log/ is 1777, under umask 077"

# Nothing installed may need the build folder to run.
while IFS= read -r file; do
  if readelf -d "$file" 2>/dev/null | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
    echo "FAIL: $file keeps a run-time path into the build folder: $(readelf -d "$file" | grep -E 'RPATH|RUNPATH')"
    exit 1
  fi
done < <(find "$prefix" -type f \( -name '*.so' -o -perm -u+x \))

# The fonts folder is one small Debian font folder, so the font service's first scan is short.
export FONTWELL_FONTS_FOLDER=/usr/share/fonts/truetype/dejavu FONTWELL_CACHE_FOLDER=$work/font-cache
check_pdf() {
  qpdf --check "$1" >"$work/qpdf.log" 2>&1 || { cat "$work/qpdf.log"; echo "FAIL: qpdf --check $1"; exit 1; }
  if [[ -n ${2:-} ]] && ! pdftotext "$1" - | grep -qF "$2"; then
    echo "FAIL: $1 does not hold the text \"$2\""
    exit 1
  fi
}

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
for std in c99 c11 c17; do
  # The README's line, with the standard, warnings and the sanitizer build's flags added.
  # shellcheck disable=SC2046
  "$cc" -std=$std -Wall -Wextra -pedantic -Werror "${flags[@]}" "$here/hello.c" -o "$work/hello_$std" \
    $(pkg-config --cflags --libs docforge) "${link_flags[@]}"
  "$work/hello_$std" "$work/hello_$std.pdf" >/dev/null
  check_pdf "$work/hello_$std.pdf" "Hello from an installed docforge"
done
echo "pkg-config: hello.c built as C99, C11 and C17 and its PDFs pass qpdf --check"

mkdir "$work/source"
cp "$here/user_project.cmake" "$work/source/CMakeLists.txt"
cp "$here/hello.c" "$here/headers.cpp" "$work/source/"
cmake -S "$work/source" -B "$work/project" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="${flags[*]}" -DCMAKE_CXX_FLAGS="${flags[*]}" \
  -DCMAKE_EXE_LINKER_FLAGS="${flags[*]} ${link_flags[*]}" >"$work/project.log" 2>&1 || { cat "$work/project.log"; exit 1; }
cmake --build "$work/project" >>"$work/project.log" 2>&1 || { cat "$work/project.log"; exit 1; }
"$work/project/hello" "$work/project.pdf" >/dev/null
check_pdf "$work/project.pdf" "Hello from an installed docforge"
"$work/project/headers" >"$work/families" || { echo "FAIL: the C++ libraries' program"; exit 1; }
echo "find_package: docforge, fontwell, cmapstore, pagegleaner and outpicker found and linked; $(wc -l <"$work/families") font families listed"

# The installed product: printjob through its link in bin/, its driver and library set.
mkdir "$work/job"
# In the sanitizer build LeakSanitizer's walk of the thread-local blocks of the libraries
# the driver loads at run time can crash in this layout (a bogus dynamic TLS range), so
# leaks are left to the product's own printjob tests, which run the same code.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
PDF_AUTO=1 PDF_FOLDER="$work/job/drawing" PDF_COUNT=0 PP_SHELL_OPEN=0 PP_REGISTRY_FILE="$work/job/registry.txt" \
  TMPDIR="$work/job" "$prefix/bin/printjob" "$root/samples/drawing.job" >"$work/job/log" 2>&1 ||
  { tail -20 "$work/job/log"; echo "FAIL: the installed printjob"; exit 1; }
check_pdf "$work/job/drawing.pdf"
echo "printjob: the installed product printed samples/drawing.job"

# Without /proc (a chroot, a container): the installed printjob still starts, as its run-time
# path is the product folder's own, says in one line that it needs --product to find its
# folder, and prints with it. (A sanitizer build's leak check cannot run without /proc and
# ends the program before its buffered lines are out: there the PDF alone is judged.)
noproc() {
  unshare -m sh -c 'mount -t tmpfs none /proc || exit 125; exec "$@"' sh "$@"
}
set +e
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 PDF_AUTO=1 PDF_FOLDER="$work/job/noproc" PDF_COUNT=0 \
  PP_SHELL_OPEN=0 PP_REGISTRY_FILE="$work/job/registry.txt" TMPDIR="$work/job" \
  noproc "$prefix/bin/printjob" "$root/samples/drawing.job" >"$work/job/noproc.log" 2>&1
status=$?
set -e
if ((status != 125)); then
  grep -qxF "printjob: cannot find its own folder (/proc is not mounted); give the product folder with --product DIR" \
    "$work/job/noproc.log" || { cat "$work/job/noproc.log"; echo "FAIL: printjob without /proc"; exit 1; }
  [[ ! -e $work/job/noproc.pdf ]] || { echo "FAIL: printjob without /proc printed without --product"; exit 1; }
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 PDF_AUTO=1 PDF_FOLDER="$work/job/noproc" PDF_COUNT=0 \
    PP_SHELL_OPEN=0 PP_REGISTRY_FILE="$work/job/registry.txt" TMPDIR="$work/job" \
    noproc "$prefix/bin/printjob" --product "$prefix/lib/pdfprinter" "$root/samples/drawing.job" \
    >"$work/job/noproc.log" 2>&1 || true
  [[ ${flags[*]} == *sanitize* ]] || grep -qxF "printjob: wrote $work/job/noproc.pdf" "$work/job/noproc.log" ||
    { tail -20 "$work/job/noproc.log"; echo "FAIL: printjob --product without /proc"; exit 1; }
  check_pdf "$work/job/noproc.pdf"
  echo "printjob: without /proc the installed program starts, asks for --product and prints with it"
fi
