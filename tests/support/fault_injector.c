/* A fault injector, loaded with LD_PRELOAD into a program under test: it fails the Nth
 * call of one kind of file or memory call with a chosen errno, as SQLite's tests fail
 * each I/O call and allocation in turn, and counts the calls of that kind so that a
 * sweep knows how many there are.
 *
 *   PP_FAULT_CALL    the kind counted and failed: open (open, openat, fopen, fdopen,
 *                    opendir, mkdir, mkdtemp, mkstemp), read (read, pread, fread, fgets,
 *                    getc, getline), write (write, pwrite, writev, fwrite, fputs, fputc,
 *                    fprintf, vfprintf, fflush), close (close, fclose; the descriptor is
 *                    closed all the same, as after a failed flush of a network file),
 *                    rename (rename, renameat, renameat2, link, linkat), sync (fsync,
 *                    fdatasync, syncfs) or malloc (malloc, calloc, realloc, the aligned
 *                    forms; not under AddressSanitizer, whose allocator comes first)
 *   PP_FAULT_N       the call that fails, counted from 1; 0 or unset fails none
 *   PP_FAULT_PATH    a text: only opens, reads, writes and closes of a file whose path
 *                    holds it are counted and failed (opens by the path given, the others
 *                    by the descriptor's path as /proc/self/fd gives it), to reach one file
 *                    among many
 *   PP_FAULT_PERSIST 1: every call from the Nth on fails too (a disk that stays full)
 *   PP_FAULT_ERRNO   ENOSPC (default), EIO, EXDEV, EMFILE, EACCES, ENOMEM, EDQUOT, EFBIG,
 *                    or "short": a write writes half of what it was given and says so
 *   PP_FAULT_AFTER_MKDTEMP  k: calls are counted only after the k-th folder mkdtemp made,
 *                    to reach the steps that follow the making of a private folder
 *   PP_FAULT_REPORT  a file that gets "calls <n> failed <k>" appended at exit
 *   PP_FAULT_TRACE   1: the stack of each failed call, and of an abort or a crash, goes to
 *                    standard error, to find the code that met it
 *
 * The injector's own work calls nothing it counts: it reaches the C library through
 * dlsym(RTLD_NEXT) and glibc's __libc_* allocators, and writes its report by syscall. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <signal.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum kind { kNone, kOpen, kRead, kWrite, kClose, kRename, kSync, kMalloc };

static const struct {
  const char* name;
  enum kind kind;
} kKinds[] = {{"open", kOpen},     {"read", kRead}, {"write", kWrite},  {"close", kClose},
              {"rename", kRename}, {"sync", kSync}, {"malloc", kMalloc}};

static const struct {
  const char* name;
  int value;
} kErrnos[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EXDEV", EXDEV}, {"EMFILE", EMFILE}, {"EACCES", EACCES},
               {"ENOMEM", ENOMEM}, {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG}};

static enum kind g_kind = kNone;
static long g_fail_at = 0;
static int g_persist = 0;
static int g_errno = ENOSPC;
static int g_short = 0;
static int g_trace = 0;
static long g_after_mkdtemp = 0;
static const char* g_path = NULL;
static atomic_long g_mkdtemps;
static atomic_long g_calls;
static atomic_long g_failed;

static long number(const char* text) { return text ? strtol(text, NULL, 10) : 0; }

static void show_stack(int signal_number) {
  void* frames[48];
  backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

__attribute__((constructor)) static void configure(void) {
  const char* call = getenv("PP_FAULT_CALL");
  for (size_t i = 0; call && i < sizeof kKinds / sizeof kKinds[0]; ++i)
    if (strcmp(call, kKinds[i].name) == 0) g_kind = kKinds[i].kind;
  g_fail_at = number(getenv("PP_FAULT_N"));
  g_persist = number(getenv("PP_FAULT_PERSIST")) != 0;
  g_trace = number(getenv("PP_FAULT_TRACE")) != 0;
  if (g_trace) {
    signal(SIGABRT, show_stack);
    signal(SIGSEGV, show_stack);
  }
  g_after_mkdtemp = number(getenv("PP_FAULT_AFTER_MKDTEMP"));
  g_path = getenv("PP_FAULT_PATH");
  if (g_path && !*g_path) g_path = NULL;
  const char* error = getenv("PP_FAULT_ERRNO");
  if (error && strcmp(error, "short") == 0) g_short = 1;
  for (size_t i = 0; error && i < sizeof kErrnos / sizeof kErrnos[0]; ++i)
    if (strcmp(error, kErrnos[i].name) == 0) g_errno = kErrnos[i].value;
}

static void put_number(char* out, size_t* at, long v) {
  char digits[24];
  int n = 0;
  do digits[n++] = (char)('0' + v % 10);
  while ((v /= 10) > 0);
  while (n > 0) out[(*at)++] = digits[--n];
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("PP_FAULT_REPORT");
  if (!path || g_kind == kNone) return;
  char line[64];
  size_t n = 0;
  memcpy(line, "calls ", 6);
  n = 6;
  put_number(line, &n, atomic_load(&g_calls));
  memcpy(line + n, " failed ", 8);
  n += 8;
  put_number(line, &n, atomic_load(&g_failed));
  line[n++] = '\n';
  const long fd = syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  syscall(SYS_write, fd, line, n);
  syscall(SYS_close, fd);
}

/* Whether this call of `kind` fails; errno is set when it does. */
static int fails(enum kind kind) {
  if (kind != g_kind || atomic_load(&g_mkdtemps) < g_after_mkdtemp) return 0;
  const long call = atomic_fetch_add(&g_calls, 1) + 1;
  if (g_fail_at <= 0 || call < g_fail_at || (call > g_fail_at && !g_persist)) return 0;
  atomic_fetch_add(&g_failed, 1);
  if (g_trace) {
    void* frames[32];
    backtrace_symbols_fd(frames, backtrace(frames, 32), 2);
  }
  errno = g_errno;
  return 1;
}

/* Whether a call on the file named `path` is one PP_FAULT_PATH lets count. */
static int on_path(const char* path) { return !g_path || (path && strstr(path, g_path)); }

/* The same for the file open at `fd`, named as /proc/self/fd names it. */
static int on_descriptor(int fd) {
  if (!g_path) return 1;
  if (fd < 0) return 0;
  char link[40] = "/proc/self/fd/", target[4096];
  size_t n = 14;
  put_number(link, &n, fd);
  link[n] = 0;
  const long length = syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1);
  if (length < 0) return 0;
  target[length] = 0;
  return strstr(target, g_path) != NULL;
}

/* Streams whose read or write was failed here answer ferror() with 1, as after a real
 * failure, until they are closed. */
#define kFailedStreams 64
static _Atomic(FILE*) g_failed_streams[kFailedStreams];

static void mark_stream(FILE* f) {
  for (int i = 0; i < kFailedStreams; ++i) {
    FILE* empty = NULL;
    if (atomic_compare_exchange_strong(&g_failed_streams[i], &empty, f)) return;
  }
}

static int stream_failed(FILE* f, int forget) {
  for (int i = 0; i < kFailedStreams; ++i)
    if (atomic_load(&g_failed_streams[i]) == f) {
      if (forget) atomic_store(&g_failed_streams[i], NULL);
      return 1;
    }
  return 0;
}

/* Whether this stream call of `kind` fails; the stream then answers ferror() with 1. */
static int stream_fails(enum kind kind, FILE* f) {
  if (!f || !on_descriptor(fileno(f)) || !fails(kind)) return 0;
  mark_stream(f);
  return 1;
}

#define NEXT(name) \
  static __typeof__(name)* next_##name; \
  if (!next_##name) next_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

/* ---- open ---- */

static mode_t mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

/* The four open calls, whose mode comes after the flags only with O_CREAT or O_TMPFILE. */
#define WRAP_OPEN(name, params, call)            \
  int name params {                              \
    va_list args;                                \
    va_start(args, flags);                       \
    const mode_t mode = mode_of(flags, args);    \
    va_end(args);                                \
    if (on_path(path) && fails(kOpen)) return -1; \
    NEXT(name);                                  \
    return next_##name call;                     \
  }

WRAP_OPEN(open, (const char* path, int flags, ...), (path, flags, mode))
WRAP_OPEN(open64, (const char* path, int flags, ...), (path, flags, mode))
WRAP_OPEN(openat, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
WRAP_OPEN(openat64, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))

FILE* fopen(const char* path, const char* mode) {
  if (on_path(path) && fails(kOpen)) return NULL;
  NEXT(fopen);
  return next_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  if (on_path(path) && fails(kOpen)) return NULL;
  NEXT(fopen64);
  return next_fopen64(path, mode);
}

FILE* fdopen(int fd, const char* mode) {
  if (on_descriptor(fd) && fails(kOpen)) return NULL;
  NEXT(fdopen);
  return next_fdopen(fd, mode);
}

DIR* opendir(const char* path) {
  if (on_path(path) && fails(kOpen)) return NULL;
  NEXT(opendir);
  return next_opendir(path);
}

int mkdir(const char* path, mode_t mode) {
  if (on_path(path) && fails(kOpen)) return -1;
  NEXT(mkdir);
  return next_mkdir(path, mode);
}

char* mkdtemp(char* pattern) {
  if (on_path(pattern) && fails(kOpen)) return NULL;
  NEXT(mkdtemp);
  char* made = next_mkdtemp(pattern);
  if (made) atomic_fetch_add(&g_mkdtemps, 1);
  return made;
}

int mkstemp(char* pattern) {
  if (on_path(pattern) && fails(kOpen)) return -1;
  NEXT(mkstemp);
  return next_mkstemp(pattern);
}

int mkostemp(char* pattern, int flags) {
  if (on_path(pattern) && fails(kOpen)) return -1;
  NEXT(mkostemp);
  return next_mkostemp(pattern, flags);
}

/* ---- read ---- */

ssize_t read(int fd, void* buffer, size_t n) {
  if (on_descriptor(fd) && fails(kRead)) return -1;
  NEXT(read);
  return next_read(fd, buffer, n);
}

ssize_t pread(int fd, void* buffer, size_t n, off_t at) {
  if (on_descriptor(fd) && fails(kRead)) return -1;
  NEXT(pread);
  return next_pread(fd, buffer, n, at);
}

ssize_t pread64(int fd, void* buffer, size_t n, off_t at) {
  if (on_descriptor(fd) && fails(kRead)) return -1;
  NEXT(pread64);
  return next_pread64(fd, buffer, n, at);
}

size_t fread(void* buffer, size_t size, size_t n, FILE* f) {
  if (stream_fails(kRead, f)) return 0;
  NEXT(fread);
  return next_fread(buffer, size, n, f);
}

char* fgets(char* buffer, int n, FILE* f) {
  if (stream_fails(kRead, f)) return NULL;
  NEXT(fgets);
  return next_fgets(buffer, n, f);
}

int fgetc(FILE* f) {
  if (stream_fails(kRead, f)) return EOF;
  NEXT(fgetc);
  return next_fgetc(f);
}

int getc(FILE* f) {
  if (stream_fails(kRead, f)) return EOF;
  NEXT(getc);
  return next_getc(f);
}

ssize_t getdelim(char** line, size_t* n, int delimiter, FILE* f) {
  if (stream_fails(kRead, f)) return -1;
  NEXT(getdelim);
  return next_getdelim(line, n, delimiter, f);
}

ssize_t getline(char** line, size_t* n, FILE* f) { return getdelim(line, n, '\n', f); }

int ferror(FILE* f) {
  if (stream_failed(f, 0)) return 1;
  NEXT(ferror);
  return next_ferror(f);
}

void clearerr(FILE* f) {
  stream_failed(f, 1);
  NEXT(clearerr);
  next_clearerr(f);
}

/* ---- write ---- */

ssize_t write(int fd, const void* buffer, size_t n) {
  NEXT(write);
  if (on_descriptor(fd) && fails(kWrite)) return g_short && n > 1 ? next_write(fd, buffer, n / 2) : -1;
  return next_write(fd, buffer, n);
}

ssize_t pwrite(int fd, const void* buffer, size_t n, off_t at) {
  NEXT(pwrite);
  if (on_descriptor(fd) && fails(kWrite)) return g_short && n > 1 ? next_pwrite(fd, buffer, n / 2, at) : -1;
  return next_pwrite(fd, buffer, n, at);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  if (on_descriptor(fd) && fails(kWrite)) return -1;
  NEXT(writev);
  return next_writev(fd, parts, count);
}

size_t fwrite(const void* buffer, size_t size, size_t n, FILE* f) {
  NEXT(fwrite);
  if (stream_fails(kWrite, f)) return g_short && n > 1 ? next_fwrite(buffer, size, n / 2, f) : 0;
  return next_fwrite(buffer, size, n, f);
}

int fputs(const char* text, FILE* f) {
  if (stream_fails(kWrite, f)) return EOF;
  NEXT(fputs);
  return next_fputs(text, f);
}

int fputc(int c, FILE* f) {
  if (stream_fails(kWrite, f)) return EOF;
  NEXT(fputc);
  return next_fputc(c, f);
}

int putc(int c, FILE* f) {
  if (stream_fails(kWrite, f)) return EOF;
  NEXT(putc);
  return next_putc(c, f);
}

int vfprintf(FILE* f, const char* format, va_list args) {
  if (stream_fails(kWrite, f)) return -1;
  NEXT(vfprintf);
  return next_vfprintf(f, format, args);
}

int fprintf(FILE* f, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(f, format, args);
  va_end(args);
  return n;
}

int fflush(FILE* f) {
  if (f && stream_fails(kWrite, f)) return EOF;
  NEXT(fflush);
  return next_fflush(f);
}

/* ---- close ---- */

int close(int fd) {
  NEXT(close);
  const int failed = on_descriptor(fd) && fails(kClose);
  const int saved = errno;
  const int rc = next_close(fd);
  if (!failed) return rc;
  errno = saved;
  return -1;
}

int fclose(FILE* f) {
  NEXT(fclose);
  const int failed = (on_descriptor(fileno(f)) && fails(kClose)) || stream_failed(f, 1);
  const int saved = errno;
  const int rc = next_fclose(f);
  if (!failed) return rc;
  errno = saved;
  return EOF;
}

/* ---- rename ---- */

int rename(const char* from, const char* to) {
  if (fails(kRename)) return -1;
  NEXT(rename);
  return next_rename(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (fails(kRename)) return -1;
  NEXT(renameat);
  return next_renameat(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (fails(kRename)) return -1;
  NEXT(renameat2);
  return next_renameat2(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  if (fails(kRename)) return -1;
  NEXT(link);
  return next_link(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  if (fails(kRename)) return -1;
  NEXT(linkat);
  return next_linkat(from_dir, from, to_dir, to, flags);
}

/* ---- sync ---- */

int fsync(int fd) {
  if (fails(kSync)) return -1;
  NEXT(fsync);
  return next_fsync(fd);
}

int fdatasync(int fd) {
  if (fails(kSync)) return -1;
  NEXT(fdatasync);
  return next_fdatasync(fd);
}

int syncfs(int fd) {
  if (fails(kSync)) return -1;
  NEXT(syncfs);
  return next_syncfs(fd);
}

/* ---- malloc ---- */

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) { return fails(kMalloc) ? NULL : __libc_malloc(n); }

void* calloc(size_t count, size_t n) { return fails(kMalloc) ? NULL : __libc_calloc(count, n); }

void* realloc(void* block, size_t n) { return n && fails(kMalloc) ? NULL : __libc_realloc(block, n); }

void* memalign(size_t alignment, size_t n) { return fails(kMalloc) ? NULL : __libc_memalign(alignment, n); }

void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, size_t alignment, size_t n) {
  void* block = memalign(alignment, n);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}
