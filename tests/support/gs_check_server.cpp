// gs_check_server SOCKET [IDLE_SECONDS]: Ghostscript's part of the tests' PDF check
// without Ghostscript's start-up for each file.
//
// Starts one interpreter as the check's command
//   gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -sDEVICE=nullpage FILE
// starts before it reads FILE, then listens on the Unix socket SOCKET. For each
// connection a forked child reads the request FILE NUL PASSWORD NUL, runs FILE in its copy
// of the started interpreter as the command would (with -sPDFPassword=PASSWORD when one
// is given), answers
//   "exit S out N err M\n", then N bytes of standard output and M of standard error,
// with S the command's exit status, and leaves. Every file thus starts from the same
// state, whatever the one before did. Leaves after IDLE_SECONDS (default 900) without a
// connection. tests/support/pdfjs/check_servers.sh starts it; the check asks it when its
// socket is up.
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// A request is a path and a password; anything longer is not one.
constexpr size_t kMaxRequest = 16384;
// What a child keeps of the interpreter's output; a file that makes it say more gets no
// answer, and the check runs the command instead.
constexpr size_t kMaxOutput = size_t(64) << 20;

const char* const kArguments[] = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dPDFSTOPONERROR",
                                  "-sDEVICE=nullpage"};

// The interpreter's output: to the server's own standard error while it starts, into
// these buffers in a child.
struct Capture {
  bool on = false;
  bool overflow = false;
  std::string out, err;
};
Capture capture;

// The C library's last error as the interpreter left it once started: an error report
// names it ("Last OS error"), as the command's names it at the same point.
int errno_once_started = 0;

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t w = write(fd, data, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    size -= size_t(w);
  }
}

int Keep(std::string& into, const char* text, int size) {
  if (size <= 0) return 0;
  if (!capture.on) {
    WriteAll(2, text, size_t(size));
  } else if (into.size() + size_t(size) > kMaxOutput) {
    capture.overflow = true;
  } else {
    into.append(text, size_t(size));
  }
  return size;
}

int GsStdin(void*, char*, int) { return 0; }
int GsStdout(void*, const char* text, int size) { return Keep(capture.out, text, size); }
int GsStderr(void*, const char* text, int size) { return Keep(capture.err, text, size); }

// A PostScript string of any bytes.
std::string HexString(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex = "<";
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex + ">";
}

// Reads FILE NUL PASSWORD NUL; false when the client sends less, or more than a request.
bool ReadRequest(int fd, std::string& file, std::string& password) {
  std::string request;
  char buf[4096];
  while (std::count(request.begin(), request.end(), '\0') < 2) {
    const ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || request.size() + size_t(r) > kMaxRequest) return false;
    request.append(buf, size_t(r));
  }
  const size_t end = request.find('\0');
  file = request.substr(0, end);
  password = request.substr(end + 1, request.find('\0', end + 1) - end - 1);
  return !file.empty();
}

// The banner the command puts before its own messages ("GPL Ghostscript 10.00.0").
std::string Banner() {
  gsapi_revision_t revision;
  if (gsapi_revision(&revision, sizeof revision) != 0) return "Ghostscript";
  char version[32];
  std::snprintf(version, sizeof version, " %ld.%02ld.%ld", revision.revision / 1000, revision.revision / 10 % 100,
                revision.revision % 10);
  return revision.product + std::string(version);
}

// Runs `file` in this process's copy of the interpreter as the command runs its last
// argument, and gives the command's exit status.
int RunFile(void* gs, const std::string& file, const std::string& password) {
  int exit_code = 0;
  // The PDF interpreter reads PDFPassword wherever it is defined, as the command line's
  // -sPDFPassword defines it.
  if (!password.empty()) {
    const std::string define = "/PDFPassword " + HexString(password) + " def";
    if (gsapi_run_string(gs, define.c_str(), 0, &exit_code) < 0) return 255;
  }
  // The command allows reading each file it names.
  int code = gsapi_add_control_path(gs, GS_PERMIT_FILE_READING, file.c_str());
  if (code < 0) return 255;
  const std::string run = HexString(file) + " .runfile";
  errno = errno_once_started;
  code = gsapi_run_string(gs, run.c_str(), 1, &exit_code);
  switch (code) {
    case 0:
      // The command flushes what the file printed, and its start procedure then quits
      // (-dBATCH). Shutting the interpreter down would cost this child as much again as
      // the file and print nothing: the null device keeps no page.
      gsapi_run_string(gs, "flush", 0, &exit_code);
      return 0;
    case gs_error_Quit:
      return 0;
    case gs_error_Fatal:
      if (exit_code != gs_error_InterpreterExit) {
        const std::string said = Banner() + ": Unrecoverable error, exit code " + std::to_string(exit_code) + "\n";
        GsStderr(nullptr, said.data(), int(said.size()));
      }
      return 1;
    default:
      return 255;
  }
}

void ReapChildren(int) {
  const int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

// A child's work: one request, one answer.
[[noreturn]] void Serve(void* gs, int connection) {
  signal(SIGCHLD, SIG_DFL);
  // A client that stops sending holds no child for ever.
  timeval wait{60, 0};
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string file, password;
  if (!ReadRequest(connection, file, password)) _exit(2);
  capture.on = true;
  const int status = RunFile(gs, file, password);
  if (capture.overflow) _exit(3);
  const std::string head = "exit " + std::to_string(status) + " out " + std::to_string(capture.out.size()) + " err " +
                           std::to_string(capture.err.size()) + "\n";
  WriteAll(connection, head.data(), head.size());
  WriteAll(connection, capture.out.data(), capture.out.size());
  WriteAll(connection, capture.err.data(), capture.err.size());
  // No exit handlers: the interpreter's memory is the parent's, and not this child's to
  // report as leaked.
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: gs_check_server SOCKET [IDLE_SECONDS]\n"
                "Checks PDF files with one started Ghostscript, a forked child a file, for each\n"
                "connection to the Unix socket SOCKET (request: FILE NUL PASSWORD NUL); leaves\n"
                "after IDLE_SECONDS (default 900) without a connection.\n");
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: gs_check_server SOCKET [IDLE_SECONDS]\n");
    return 2;
  }
  const std::string socket_path = argv[1];
  const long idle = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 900;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path || idle <= 0 || idle > 86400) {
    std::fprintf(stderr, "gs_check_server: socket path too long or idle time out of range\n");
    return 2;
  }
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);

  // As the command, which reads a password in the locale's character set.
  std::setlocale(LC_CTYPE, "");
  void* gs = nullptr;
  if (gsapi_new_instance(&gs, nullptr) < 0) {
    std::fprintf(stderr, "gs_check_server: no Ghostscript instance\n");
    return 1;
  }
  gsapi_set_stdio_with_handle(gs, GsStdin, GsStdout, GsStderr, nullptr);
  gsapi_set_arg_encoding(gs, GS_ARG_ENCODING_UTF8);
  const int code = gsapi_init_with_args(gs, int(std::size(kArguments)), const_cast<char**>(kArguments));
  if (code < 0) {
    std::fprintf(stderr, "gs_check_server: Ghostscript did not start (%d)\n", code);
    return 1;
  }
  errno_once_started = errno;

  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct stat bound;
  if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0 || stat(socket_path.c_str(), &bound) != 0) {
    std::fprintf(stderr, "gs_check_server: cannot listen on %s: %s\n", socket_path.c_str(), std::strerror(errno));
    return 1;
  }
  // Children are reaped as they end (waited for, so that their time counts as the
  // server's); a client gone early costs a child its answer only.
  struct sigaction reap{};
  reap.sa_handler = ReapChildren;
  sigaction(SIGCHLD, &reap, nullptr);
  signal(SIGPIPE, SIG_IGN);
  for (;;) {
    pollfd wait{listener, POLLIN, 0};
    const int ready = poll(&wait, 1, int(idle * 1000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    const pid_t child = fork();
    if (child == 0) {
      close(listener);
      Serve(gs, connection);
    }
    close(connection);
  }
  // Idle: the socket goes with the server, unless another has been bound at its path since.
  struct stat now;
  if (stat(socket_path.c_str(), &now) == 0 && now.st_dev == bound.st_dev && now.st_ino == bound.st_ino)
    unlink(socket_path.c_str());
  _exit(0);
}
