#!/usr/bin/env bash
# check_servers.sh start|stop FOLDER [MODULES] [--gs-server PROGRAM]: starts (or stops)
# the pdf.js check servers the tests' PDF check asks instead of starting node for each
# file, one a core, each on the socket FOLDER/pdfjs-N.sock; MODULES is the folder holding
# node_modules/pdfjs-dist. With --gs-server, also the Ghostscript check server PROGRAM
# (tests/support/gs_check_server.cpp), on FOLDER/gs.sock. Beside them, the python server
# (tests/support/python_server.py) on FOLDER/python.sock runs the tests' python3 commands
# without the interpreter's start-up. FOLDER is made private to the user. A server leaves
# on its own after 15 minutes without a request. A check server that cannot start leaves
# the check to start its reader for each file, as before.
set -euo pipefail
usage() {
  echo "usage: tests/support/pdfjs/check_servers.sh start|stop FOLDER [MODULES] [--gs-server PROGRAM]"
  echo
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
}
case ${1:-} in
  -h | --help) usage; exit 0 ;;
  start | stop) ;;
  *) usage >&2; exit 2 ;;
esac
(($# >= 2)) || { usage >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
action=$1
folder=$2
shift 2
modules=
gs_server=
while (($#)); do
  case $1 in
    --gs-server) (($# >= 2)) || { usage >&2; exit 2; }; gs_server=$2; shift 2 ;;
    *) modules=$1; shift ;;
  esac
done

# --- The Ghostscript check server: one, forking a child a file. ---
gs_stop() {
  local pid sock=$folder/gs.sock
  if [[ -f $folder/gs.pid ]]; then
    pid=$(<"$folder/gs.pid")
    # Only the server this folder started, never a process that took its number since.
    if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "gs_check_server $sock "; then
      kill "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$folder/gs.pid" "$sock"
}
gs_start() {
  if [[ -z $gs_server || ! -x $gs_server ]]; then
    echo "no Ghostscript check server: the PDF check starts gs for each file"
    return 0
  fi
  setsid "$gs_server" "$folder/gs.sock" 900 </dev/null >"$folder/gs.log" 2>&1 &
  echo $! >"$folder/gs.pid"
  for ((tries = 0; tries < 600; tries++)); do
    if [[ -S $folder/gs.sock ]]; then
      echo "Ghostscript check server up in $folder"
      return 0
    fi
    kill -0 "$(<"$folder/gs.pid")" 2>/dev/null || break
    sleep 0.1
  done
  # Not fatal: the check starts gs for each file instead.
  echo "the Ghostscript check server did not come up:"
  cat "$folder/gs.log"
  gs_stop
}
# --- end of the Ghostscript check server ---

stop() {
  shopt -s nullglob
  for pid_file in "$folder"/pdfjs-*.pid; do
    pid=$(<"$pid_file")
    sock=${pid_file%.pid}.sock
    # Only the server this folder started, never a process that took its number since.
    if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "--serve $sock "; then
      kill "$pid" 2>/dev/null || true
    fi
    rm -f "$pid_file" "$sock"
  done
}

# --- The python server: one forking process serves every test. ---
python_stop() {
  local pid sock=$folder/python.sock
  [[ -f $folder/python.pid ]] || return 0
  pid=$(<"$folder/python.pid")
  # Only the server this folder started, never a process that took its number since.
  if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "--serve $sock "; then
    kill "$pid" 2>/dev/null || true
  fi
  rm -f "$folder/python.pid" "$sock"
}
python_start() {
  local tries
  if [[ ! -x /usr/bin/python3 ]]; then
    echo "python3 is not installed: no python server"
    return 0
  fi
  setsid /usr/bin/python3 "$here/../python_server.py" --serve "$folder/python.sock" 900 \
    </dev/null >"$folder/python.log" 2>&1 &
  echo $! >"$folder/python.pid"
  for ((tries = 0; tries < 600; tries++)); do
    if [[ -S $folder/python.sock ]]; then
      echo "python server up in $folder"
      return 0
    fi
    sleep 0.1
  done
  echo "the python server did not come up in a minute:"
  cat "$folder/python.log"
  python_stop
  return 1
}
# --- end of the python server ---

if [[ $action == stop ]]; then
  if [[ -d $folder ]]; then
    stop
    gs_stop
    python_stop
  fi
  exit 0
fi
mkdir -p "$folder"
chmod 700 "$folder"
stop
python_stop
python_start
gs_stop
gs_start
if [[ -z $modules || ! -f $modules/node_modules/pdfjs-dist/package.json ]] || ! command -v node >/dev/null; then
  echo "pdf.js is not installed: the PDF check starts node for each file"
  exit 0
fi
servers=$(nproc)
((servers > 8)) && servers=8
for ((i = 0; i < servers; i++)); do
  # Detached from the test's output, which ctest reads to its end.
  setsid node "$here/pdfjs_check.mjs" --serve "$folder/pdfjs-$i.sock" "$modules" 900 \
    </dev/null >"$folder/pdfjs-$i.log" 2>&1 &
  echo $! >"$folder/pdfjs-$i.pid"
done
for ((tries = 0; tries < 600; tries++)); do
  ready=0
  for ((i = 0; i < servers; i++)); do [[ -S $folder/pdfjs-$i.sock ]] && ready=$((ready + 1)); done
  if ((ready == servers)); then
    echo "$servers pdf.js check servers up in $folder"
    exit 0
  fi
  sleep 0.1
done
echo "the pdf.js check servers did not come up in a minute:"
cat "$folder"/pdfjs-*.log
stop
gs_stop
python_stop
exit 1
