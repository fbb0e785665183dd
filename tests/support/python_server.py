#!/usr/bin/python3
"""Runs the tests' Python commands in children of one interpreter that has loaded the heavy
modules once: most of a test's `python3 -c CODE` is start-up and `import pikepdf`.

usage: python_server.py --serve SOCKET [IDLE_SECONDS]

Each connection to SOCKET asks for one command, as `/usr/bin/python3 ARGS...` would run it
(ARGS: `-c CODE [ARG...]` or `SCRIPT [ARG...]`), and hands over the caller's stdin, stdout
and stderr with the request. A forked child runs the command in the caller's working
folder and environment, with fresh `__main__` globals and standard streams, and exits
with the status python would. The server answers "started", then "wait: STATUS MAXRSS"
(the wait status and the child's peak resident size in KiB) when the child is gone, or
"refused: WHY" when the caller should start python itself. It leaves after IDLE_SECONDS
(900) without a request. The client side is pptest::RunCommand (tests/support/process.cpp).
"""
import argparse
import io
import os
import selectors
import socket
import struct
import sys
import time

# What the tests' snippets and scripts import: loaded here once, shared by every child.
PRELOADED = [
    "argparse", "copy", "ctypes", "fractions", "hashlib", "json", "logging", "random", "re",
    "struct", "subprocess", "tempfile", "zlib",
    "encodings.ascii", "encodings.latin_1", "encodings.mac_roman", "encodings.utf_16_be",
    "encodings.utf_32_be",
    "pikepdf",
    "fontTools.afmLib", "fontTools.cffLib", "fontTools.colorLib.builder",
    "fontTools.encodings.StandardEncoding", "fontTools.fontBuilder", "fontTools.misc.psCharStrings",
    "fontTools.misc.psLib",
    "fontTools.pens.boundsPen", "fontTools.pens.recordingPen", "fontTools.pens.t2CharStringPen",
    "fontTools.pens.ttGlyphPen", "fontTools.subset", "fontTools.t1Lib", "fontTools.ttLib",
    "PIL.Image", "PIL.ImageChops", "PIL.ImageCms", "PIL.ImageOps",
    # What PIL loads as it opens its first image.
    "PIL.BmpImagePlugin", "PIL.GifImagePlugin", "PIL.JpegImagePlugin", "PIL.PpmImagePlugin",
    "PIL.PngImagePlugin",
]
# The tables TTFont loads when a font is read.
PRELOADED_TABLES = [
    "C_F_F_", "C_F_F__2", "C_O_L_R_", "C_P_A_L_", "F_F_T_M_", "G_D_E_F_", "G_P_O_S_", "G_S_U_B_",
    "O_S_2f_2", "V_O_R_G_", "_c_m_a_p", "_c_v_t", "_f_p_g_m", "_f_v_a_r", "_g_a_s_p", "_g_l_y_f",
    "_h_e_a_d", "_h_h_e_a", "_h_m_t_x", "_k_e_r_n", "_l_o_c_a", "_m_a_x_p", "_n_a_m_e", "_p_o_s_t",
    "_p_r_e_p", "_v_h_e_a", "_v_m_t_x", "otTables",
]
# Settings the interpreter reads as it starts: a caller whose values differ starts its own.
STARTUP_PREFIXES = ("PYTHON", "LC_")
STARTUP_NAMES = ("LANG", "HOME")
MAX_REQUEST = 64 << 20


def startup_settings(env):
    return {k: v for k, v in env.items() if k.startswith(STARTUP_PREFIXES) or k in STARTUP_NAMES}


def parse_request(data):
    """(cwd, args, env) from "CWD\\0N\\0ARG1\\0...ARGN\\0NAME=VALUE\\0..."."""
    fields = data.split(b"\0")
    if len(fields) < 3 or fields[-1] != b"" or not fields[1].isdigit():
        raise ValueError("malformed request")
    count = int(fields[1])
    if count < 1 or 2 + count > len(fields) - 1:
        raise ValueError("malformed request")
    cwd = os.fsdecode(fields[0])
    args = [os.fsdecode(f) for f in fields[2:2 + count]]
    env = {}
    for entry in fields[2 + count:-1]:
        name, sep, value = entry.partition(b"=")
        if sep:
            env[os.fsdecode(name)] = os.fsdecode(value)
    return cwd, args, env


def why_refused(cwd, args, env):
    if startup_settings(env) != startup_settings(os.environ):
        return "other start-up settings"
    if args[0] == "-c":
        return None if len(args) >= 2 else "-c without code"
    if args[0].startswith("-"):
        return "option " + args[0]
    if os.path.isdir(os.path.join(cwd, args[0])):
        return "a folder as the script"
    return None


def fresh_stream(fd, old, name):
    """A standard stream on `fd` made as the interpreter made `old` at start-up."""
    write = fd != 0
    # Unbuffered (PYTHONUNBUFFERED): the writers have no buffer of their own.
    unbuffered = write and isinstance(old.buffer, io.RawIOBase)
    buffer = open(fd, "wb" if write else "rb", buffering=0 if unbuffered else -1, closefd=False)
    (buffer if unbuffered else buffer.raw).name = name
    stream = io.TextIOWrapper(buffer, encoding=old.encoding, errors=old.errors, newline="\n",
                              line_buffering=old.line_buffering, write_through=old.write_through)
    stream.mode = "w" if write else "r"
    return stream


def exit_status(code):
    """The status python gives SystemExit(code)."""
    if code is None:
        return 0
    if isinstance(code, int):
        return code & 0xFF
    try:
        print(code, file=sys.stderr)
    except Exception:
        pass
    return 1


def run_main(args):
    """Runs the command in a fresh `__main__`: the exit status, and the module to release."""
    import builtins
    import types

    main = types.ModuleType("__main__")
    main.__builtins__ = builtins
    sys.modules["__main__"] = main
    if args[0] == "-c":
        sys.argv = ["-c"] + args[2:]
        sys.path[0] = ""
        source, filename = args[1], "<string>"
    else:
        sys.argv = list(args)
        # python names the script by its absolute path and looks for imports beside it.
        filename = os.path.abspath(args[0])
        sys.path[0] = os.path.dirname(os.path.realpath(args[0]))
        main.__file__ = filename
        main.__cached__ = None
        try:
            with open(filename, "rb") as f:
                source = f.read()
        except OSError as e:
            print(f"{sys.executable}: can't open file {filename!r}: [Errno {e.errno}] {e.strerror}",
                  file=sys.stderr)
            return 2, main
    try:
        exec(compile(source, filename, "exec"), main.__dict__)
        return 0, main
    except SystemExit as e:
        return exit_status(e.code), main
    except BaseException as e:
        # The traceback starts at the command's own code, as python prints it.
        e.__traceback__ = e.__traceback__.tb_next
        sys.excepthook(type(e), e, e.__traceback__)
        return 1, main


def flush_standard_streams():
    ok = True
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except Exception:
            ok = False
    return ok


def child(conn_fds, fds, cwd, args, env):
    """In the forked child: becomes the command; never returns."""
    status = 1
    try:
        for fd in conn_fds:
            if fd >= 0:
                os.close(fd)
        for target, fd in enumerate(fds):
            os.dup2(fd, target)
        for fd in fds:
            os.close(fd)
        sys.stdin = sys.__stdin__ = fresh_stream(0, sys.__stdin__, "<stdin>")
        sys.stdout = sys.__stdout__ = fresh_stream(1, sys.__stdout__, "<stdout>")
        sys.stderr = sys.__stderr__ = fresh_stream(2, sys.__stderr__, "<stderr>")
        os.chdir(cwd)
        os.environ.clear()
        os.environ.update(env)
        time.tzset()
        import tempfile
        tempfile.tempdir = None
        sys.orig_argv = [sys.executable] + args
        status, main = run_main(args)
        # The interpreter's own shutdown: threads joined, exit functions run, then the
        # command's objects released (a file left open is flushed as it is closed).
        import atexit
        import gc
        import threading
        threading._shutdown()
        atexit._run_exitfuncs()
        if not flush_standard_streams():
            status = 120
        main.__dict__.clear()
        gc.collect()
        flush_standard_streams()
    except BaseException:
        try:
            import traceback
            traceback.print_exc()
            flush_standard_streams()
        except BaseException:
            pass
    os._exit(status)


class Server:
    def __init__(self, path, idle):
        self.path = path
        self.idle = idle
        self.selector = selectors.DefaultSelector()
        self.children = {}  # pidfd -> (pid, connection)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # Bound under another name and renamed when it listens: the socket's name appearing
        # says the server is ready.
        pending = f"{path}.{os.getpid()}"
        self.listener.bind(pending)
        self.listener.listen(64)
        os.rename(pending, path)
        self.inode = os.stat(path).st_ino
        self.selector.register(self.listener, selectors.EVENT_READ)

    def serve(self):
        last = time.monotonic()
        while True:
            timeout = None if self.children else max(0.0, last + self.idle - time.monotonic())
            events = self.selector.select(timeout)
            if not events and not self.children and time.monotonic() >= last + self.idle:
                break
            for key, _ in events:
                if key.fileobj is self.listener:
                    last = time.monotonic()
                    self.accept()
                else:
                    self.reap(key.fd)
        try:
            if os.stat(self.path).st_ino == self.inode:
                os.unlink(self.path)
        except OSError:
            pass

    def accept(self):
        try:
            conn, _ = self.listener.accept()
        except OSError:
            return
        try:
            if not self.start(conn):
                conn.close()
        except Exception as e:
            print(f"python server: a request failed: {e!r}", file=sys.stderr, flush=True)
            conn.close()

    def start(self, conn):
        """Forks the child for the request on `conn`; False when the connection is done."""
        creds = conn.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
        if struct.unpack("3i", creds)[1] != os.getuid():
            return False
        conn.settimeout(30)
        data, fds, flags, _ = socket.recv_fds(conn, 1 << 16, 3, socket.MSG_CMSG_CLOEXEC)
        try:
            chunks = [data]
            size = len(data)
            while data and size <= MAX_REQUEST:
                data = conn.recv(1 << 16)
                chunks.append(data)
                size += len(data)
            why = None
            if len(fds) != 3 or flags & socket.MSG_CTRUNC:
                why = "no standard streams"
            elif size > MAX_REQUEST:
                why = "request too large"
            else:
                cwd, args, env = parse_request(b"".join(chunks))
                why = why_refused(cwd, args, env)
            if why:
                conn.sendall(f"refused: {why}\n".encode())
                return False
            conn.settimeout(None)
            for stream in (sys.stdout, sys.stderr):
                stream.flush()
            pid = os.fork()
            if pid == 0:
                own = [self.listener.fileno(), self.selector.fileno(), conn.fileno()]
                own += [fd for fd in self.children] + [c.fileno() for _, c in self.children.values()]
                child(own, fds, cwd, args, env)
        finally:
            for fd in fds:
                os.close(fd)
        pidfd = os.pidfd_open(pid)
        self.children[pidfd] = (pid, conn)
        self.selector.register(pidfd, selectors.EVENT_READ)
        try:
            conn.sendall(b"started\n")
        except OSError:
            pass  # the caller left; the child is reaped all the same
        return True

    def reap(self, pidfd):
        pid, conn = self.children.pop(pidfd)
        self.selector.unregister(pidfd)
        os.close(pidfd)
        _, status, usage = os.wait4(pid, 0)
        try:
            conn.sendall(f"wait: {status} {usage.ru_maxrss}\n".encode())
        except OSError:
            pass
        conn.close()


def main():
    parser = argparse.ArgumentParser(
        usage="python_server.py --serve SOCKET [IDLE_SECONDS]",
        description=__doc__.split("\n\n")[0])
    parser.add_argument("--serve", metavar="SOCKET", required=True, help="the socket to listen on")
    parser.add_argument("idle", metavar="IDLE_SECONDS", nargs="?", type=float, default=900.0,
                        help="leave after this long without a request (900)")
    options = parser.parse_args()

    import gc
    import importlib
    for name in PRELOADED + ["fontTools.ttLib.tables." + t for t in PRELOADED_TABLES]:
        try:
            importlib.import_module(name)
        except ImportError as e:
            print(f"python server: not preloaded: {e}", file=sys.stderr, flush=True)
    # What is loaded now is never collected again: the children's collections then leave
    # its pages shared with this process.
    gc.freeze()
    Server(options.serve, options.idle).serve()


if __name__ == "__main__":
    main()
