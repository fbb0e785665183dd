#include "process.h"

#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

// Programs built outside the tests (the fuzz targets) know no server and start python.
#ifndef PP_PYTHON_SERVER_DIR
#define PP_PYTHON_SERVER_DIR ""
#endif

namespace pptest {
namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (pipe(fd) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void close_end(int i) {
    if (fd[i] >= 0) close(fd[i]);
    fd[i] = -1;
  }
};

// The answer's next line, newline included; shorter when the server closed first.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (line.empty() || line.back() != '\n') {
    const ssize_t r = read(fd, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    line += c;
  }
  return line;
}

// Hands `argv` (a python3 command) to the python server with the child's ends of the
// pipes, as tests/support/python_server.py describes. The connection, whose last answer
// is the exit status, once the server has started the command; -1 when there is no
// server or it refused, and the caller starts python itself.
int StartOnPythonServer(const std::vector<std::string>& argv, int in, int out, int err) {
  if (argv.size() < 2 || argv[0] != "/usr/bin/python3") return -1;
  const std::string folder = PythonServerFolder();
  struct stat info;
  // Whatever answers there gets the environment and the pipes: a folder only we can change.
  if (folder.empty() || lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 022) != 0)
    return -1;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return -1;

  std::string request = std::string(cwd) + '\0' + std::to_string(argv.size() - 1) + '\0';
  for (size_t i = 1; i < argv.size(); ++i) request += argv[i] + '\0';
  for (char** e = environ; *e; ++e) request += std::string(*e) + '\0';

  const int fd = ConnectUnixSocket(folder + "/python.sock");
  if (fd < 0) return -1;
  // The pipes travel with the first bytes; the end of the request is the end of writing.
  const int fds[3] = {in, out, err};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  iovec first{request.data(), request.size()};
  msghdr message{};
  message.msg_iov = &first;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(header), fds, sizeof fds);
  ssize_t w = -1;
  do {
    w = sendmsg(fd, &message, MSG_NOSIGNAL);
  } while (w < 0 && errno == EINTR);
  const bool sent = w > 0 && SendAll(fd, request.data() + w, request.size() - size_t(w)) &&
                    shutdown(fd, SHUT_WR) == 0 && ReadLine(fd) == "started\n";
  if (sent) return fd;
  close(fd);
  return -1;
}

}  // namespace

int ConnectUnixSocket(const std::string& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t w = send(fd, data, size, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    size -= size_t(w);
  }
  return true;
}

std::string PythonServerFolder() {
  const char* set = std::getenv("PP_PYTHON_SERVER");
  return set ? set : PP_PYTHON_SERVER_DIR;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input) {
  CommandResult result;
  Pipe in, out, err;
  pid_t pid = 0;
  // A python command runs on the server when one is up: the same run without the
  // interpreter's start-up and imports.
  const int server = StartOnPythonServer(argv, in.fd[0], out.fd[1], err.fd[1]);
  if (server < 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    for (int f : {in.fd[1], out.fd[0], err.fd[0]}) posix_spawn_file_actions_addclose(&actions, f);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
      return result;
    }
  }
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);

  size_t written = 0;
  if (input.empty()) in.close_end(1);
  char buf[65536];
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out.fd[0] >= 0) fds[n++] = {out.fd[0], POLLIN, 0};
    if (err.fd[0] >= 0) fds[n++] = {err.fd[0], POLLIN, 0};
    if (in.fd[1] >= 0) fds[n++] = {in.fd[1], POLLOUT, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in.fd[1]) {
        ssize_t w = write(in.fd[1], input.data() + written, input.size() - written);
        if (w > 0) written += size_t(w);
        if (w <= 0 || written == input.size()) in.close_end(1);
        continue;
      }
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      bool is_out = fds[i].fd == out.fd[0];
      if (r <= 0) {
        (is_out ? out : err).close_end(0);
      } else {
        (is_out ? result.out : result.err).append(buf, size_t(r));
      }
    }
  }
  int status = 0;
  if (server >= 0) {
    // "wait: STATUS MAXRSS": the child's wait status and peak resident size in KiB.
    const std::string answer = ReadLine(server);
    close(server);
    if (std::sscanf(answer.c_str(), "wait: %d", &status) != 1) {
      result.err += "\nthe python server ended without the command's exit status\n";
      return result;
    }
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool HaveProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p(path);
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace pptest
