#!/usr/bin/env bash
# Installs a build into a temporary prefix, as `cmake --install BUILD --prefix PREFIX`
# does for a user, and builds against it: hello.c through the pkg-config line of the
# README as C99, C11 and C17 with warnings as errors, and a CMake project
# (user_project.cmake, hello.c, headers.cpp) that finds the five libraries with
# find_package; runs each program and checks the PDF it writes with
# qpdf --check and pdftotext, plays a sample job through the installed printjob, installs
# again over it (an upgrade), moves the installation and prints and builds where it now
# is, and uninstalls it there with the product's uninstall.
# The install runs under umask 077 into a prefix it makes (as /usr/local on a fresh
# machine): every folder it makes must be 755 (log 1777), every file readable by all; run
# as root, the programs are then built and run by another user, made for the check and
# removed after it.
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
user=""
cleanup() {
  [[ -n $user ]] && userdel "$user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Other users pass through the work folder to the prefix and to their own folder in it.
chmod 711 "$work"
mkdir -m 755 "$work/root"
prefix=$work/root/usr/local
# As an administrator with umask 077 installs: every folder and file the install makes is
# still readable by every user, and the folders every user's jobs read or write get the
# modes a shared installation needs.
(umask 077 && cmake --install "$build" --prefix "$prefix" >"$work/install.log")
for entry in .:755 Settings:755 CustomSettings:755 log:1777; do
  mode=$(stat -c %a "$prefix/lib/pdfprinter/${entry%%:*}")
  [[ $mode == "${entry##*:}" ]] || { echo "FAIL: lib/pdfprinter/${entry%%:*} has mode $mode, not ${entry##*:}"; exit 1; }
done
while IFS= read -r folder; do
  mode=$(stat -c %a "$folder")
  [[ $mode == 755 || $folder == "$prefix/lib/pdfprinter/log" ]] || { echo "FAIL: $folder has mode $mode, not 755"; exit 1; }
done < <(find "$work/root/usr" -type d)
unreadable=$(find "$prefix" -type f ! -perm -004)
[[ -z $unreadable ]] || { echo "FAIL: files other users cannot read: $unreadable"; exit 1; }
for folder in bin lib include lib/pkgconfig lib/cmake/docforge; do
  [[ -d $prefix/$folder ]] || { echo "FAIL: the install made no $folder"; exit 1; }
done
echo "install: under umask 077 every folder it made is 755 (log/ 1777) and every file readable by all"
# The guides are installed, and printjob's usage says where.
guides=$prefix/share/doc/pdfprinter
for guide in README.md ADMINISTRATION.md FORMAT.md SHARED_FOLDERS.md; do
  [[ -f $guides/$guide ]] || { echo "FAIL: the install put no $guide into share/doc/pdfprinter"; exit 1; }
done
usage=$("$prefix/bin/printjob" --help)
[[ $usage == *"FORMAT.md, ADMINISTRATION.md and SHARED_FOLDERS.md in $guides."* ]] ||
  { echo "FAIL: printjob --help does not name $guides: $usage"; exit 1; }
echo "guides: installed into share/doc/pdfprinter, which printjob --help names"

# The programs are built and run as another user, as on a machine the administrator
# installed for everyone; without root, as this user.
as_user=()
home=$work/user
mkdir "$home"
if [[ $(id -u) == 0 ]] && command -v useradd >/dev/null && command -v setpriv >/dev/null; then
  user=ppinstall$$
  # useradd waits for the lock of the user database, which tests beside this one take too.
  for attempt in {1..20}; do
    useradd --system --no-create-home --user-group --shell /usr/sbin/nologin "$user" && break
    ((attempt < 20)) || { echo "FAIL: useradd $user"; exit 1; }
    sleep 0.2
  done
  chown "$user:" "$home"
  as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups -- env HOME="$home")
  echo "the programs are built and run by the user $user"
fi

# Nothing installed may need the build folder to run.
while IFS= read -r file; do
  if readelf -d "$file" 2>/dev/null | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
    echo "FAIL: $file keeps a run-time path into the build folder: $(readelf -d "$file" | grep -E 'RPATH|RUNPATH')"
    exit 1
  fi
done < <(find "$prefix" -type f \( -name '*.so' -o -perm -u+x \))

# The fonts folder is one small Debian font folder, so the font service's first scan is short.
export FONTWELL_FONTS_FOLDER=/usr/share/fonts/truetype/dejavu FONTWELL_CACHE_FOLDER=$home/font-cache
check_pdf() {
  qpdf --check "$1" >"$work/qpdf.log" 2>&1 || { cat "$work/qpdf.log"; echo "FAIL: qpdf --check $1"; exit 1; }
  if [[ -n ${2:-} ]] && ! pdftotext "$1" - | grep -qF "$2"; then
    echo "FAIL: $1 does not hold the text \"$2\""
    exit 1
  fi
}

# hello NAME STANDARD: hello.c built as the programs' user by the README's pkg-config line
# (PKG_CONFIG_PATH names the install), with the standard, warnings and the sanitizer
# build's flags added, run, and its PDF checked.
hello() {
  # shellcheck disable=SC2046
  "${as_user[@]}" "$cc" -std="$2" -Wall -Wextra -pedantic -Werror "${flags[@]}" "$here/hello.c" -o "$home/hello_$1" \
    $("${as_user[@]}" pkg-config --cflags --libs docforge) "${link_flags[@]}"
  "${as_user[@]}" "$home/hello_$1" "$home/hello_$1.pdf" >/dev/null
  check_pdf "$home/hello_$1.pdf" "Hello from an installed docforge"
}
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
for std in c99 c11 c17; do
  hello "$std" "$std"
done
echo "pkg-config: hello.c built as C99, C11 and C17 and its PDFs pass qpdf --check"

mkdir "$work/source"
cp "$here/user_project.cmake" "$work/source/CMakeLists.txt"
cp "$here/hello.c" "$here/headers.cpp" "$work/source/"
chmod -R a+rX "$work/source"
"${as_user[@]}" cmake -S "$work/source" -B "$home/project" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="${flags[*]}" -DCMAKE_CXX_FLAGS="${flags[*]}" \
  -DCMAKE_EXE_LINKER_FLAGS="${flags[*]} ${link_flags[*]}" >"$work/project.log" 2>&1 || { cat "$work/project.log"; exit 1; }
"${as_user[@]}" cmake --build "$home/project" >>"$work/project.log" 2>&1 || { cat "$work/project.log"; exit 1; }
"${as_user[@]}" "$home/project/hello" "$home/project.pdf" >/dev/null
check_pdf "$home/project.pdf" "Hello from an installed docforge"
"${as_user[@]}" "$home/project/headers" >"$work/families" || { echo "FAIL: the C++ libraries' program"; exit 1; }
echo "find_package: docforge, fontwell, cmapstore, pagegleaner and outpicker found and linked; $(wc -l <"$work/families") font families listed"

# The installed product: printjob through its link in bin/, its driver and library set.
"${as_user[@]}" mkdir "$home/job"
cp "$root/samples/drawing.job" "$work/source/"
chmod a+r "$work/source/drawing.job"
# play NAME COMMAND...: COMMAND (a printjob with its options, as the programs' user) plays
# the sample job in an automated run into $home/job/NAME.pdf, saying all in
# $work/NAME.log. In the sanitizer build LeakSanitizer's walk of the thread-local blocks of
# the libraries the driver loads at run time can crash in this layout (a bogus dynamic TLS
# range), so leaks are left to the product's own printjob tests, which run the same code.
play() {
  local name=$1
  shift
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 PDF_AUTO=1 PDF_FOLDER="$home/job/$name" PDF_COUNT=0 \
    PP_SHELL_OPEN=0 PP_REGISTRY_FILE="$home/job/registry.txt" TMPDIR="$home/job" \
    "$@" "$work/source/drawing.job" >"$work/$name.log" 2>&1
}
play drawing "${as_user[@]}" "$prefix/bin/printjob" ||
  { tail -20 "$work/drawing.log"; echo "FAIL: the installed printjob"; exit 1; }
check_pdf "$home/job/drawing.pdf"
echo "printjob: the installed product printed samples/drawing.job"

# Without /proc (a chroot, a container): the installed printjob still starts, as its run-time
# path is the product folder's own, says in one line that it needs --product to find its
# folder, and prints with it. (A sanitizer build's leak check cannot run without /proc and
# ends the program before its buffered lines are out: there the PDF alone is judged.)
noproc() {
  unshare -m sh -c 'mount -t tmpfs none /proc || exit 125; exec "$@"' sh "$@"
}
status=0
play noproc noproc "${as_user[@]}" "$prefix/bin/printjob" || status=$?
if ((status != 125)); then
  grep -qxF "printjob: cannot find its own folder (/proc is not mounted); give the product folder with --product DIR" \
    "$work/noproc.log" || { cat "$work/noproc.log"; echo "FAIL: printjob without /proc"; exit 1; }
  [[ ! -e $home/job/noproc.pdf ]] || { echo "FAIL: printjob without /proc printed without --product"; exit 1; }
  play noproc noproc "${as_user[@]}" "$prefix/bin/printjob" --product "$prefix/lib/pdfprinter" || true
  [[ ${flags[*]} == *sanitize* ]] || grep -qxF "printjob: wrote $home/job/noproc.pdf" "$work/noproc.log" ||
    { tail -20 "$work/noproc.log"; echo "FAIL: printjob --product without /proc"; exit 1; }
  check_pdf "$home/job/noproc.pdf"
  echo "printjob: without /proc the installed program starts, asks for --product and prints with it"
fi

# An upgrade in place: the install adds to what the earlier ones recorded, so a file only
# an earlier version put (here one planted in its record) is still removed at the uninstall.
echo "lib/pdfprinter/libearlier.so" >>"$prefix/lib/pdfprinter/installed-files.txt"
touch "$prefix/lib/pdfprinter/libearlier.so" "$prefix/bin/earlier-tool"
echo "bin/earlier-tool" >>"$prefix/lib/pdfprinter/installed-files.txt"
(umask 077 && cmake --install "$build" --prefix "$prefix" >"$work/install.log")
for kept in lib/pdfprinter/libearlier.so bin/earlier-tool bin/printjob; do
  grep -qxF "$kept" "$prefix/lib/pdfprinter/installed-files.txt" ||
    { echo "FAIL: the second install's record lost $kept"; exit 1; }
done
echo "upgrade: a second install keeps the first one's record of what it put"

# The installation moved as a whole: its package files find it where it now is, programs
# build against it and run, and printjob prints there.
moved=$work/root/opt/pdfprinter
mkdir -m 755 "$work/root/opt"
mv "$prefix" "$moved"
held=$(grep -rlF "$prefix" "$moved/lib/pkgconfig" "$moved/lib/cmake" || true)
[[ -z $held ]] || { echo "FAIL: package files keep the old prefix: $held"; exit 1; }
export PKG_CONFIG_PATH=$moved/lib/pkgconfig
hello moved c99
play moved "${as_user[@]}" "$moved/bin/printjob" || { tail -20 "$work/moved.log"; echo "FAIL: the moved printjob"; exit 1; }
check_pdf "$home/job/moved.pdf"
echo "moved: pkg-config builds against the new place, and the moved printjob prints"
# Without /proc the loader finds a moved printjob's libraries only where it is told, as the
# administrator's guide says.
status=0
play moved-noproc noproc env LD_LIBRARY_PATH="$moved/lib/pdfprinter" "${as_user[@]}" "$moved/bin/printjob" \
  --product "$moved/lib/pdfprinter" || status=$?
if ((status != 125)); then
  check_pdf "$home/job/moved-noproc.pdf"
  echo "moved: without /proc printjob prints with LD_LIBRARY_PATH and --product"
fi

# The product's uninstall, from where the installation now is: every file the installs
# put, the product folder (with the users' logs), and the folders they made, the prefix too.
[[ $("$moved/lib/pdfprinter/uninstall" --help) == usage:* ]] || { echo "FAIL: uninstall --help"; exit 1; }
"$moved/lib/pdfprinter/uninstall" >"$work/uninstall.log" || { cat "$work/uninstall.log"; echo "FAIL: uninstall"; exit 1; }
[[ ! -e $moved ]] || { echo "FAIL: the uninstall leaves $(find "$moved" | head -20)"; exit 1; }
echo "uninstall: every file and folder the installs made is gone"
