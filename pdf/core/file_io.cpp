/*
 * Wraps the rk_ file layer for the writer's opening, reading, writing and closing, and records
 * each failure in the DocumentContext. The recorded message is built from the message table, the
 * file or output path and, for open, write and close, a reason taken from errno. errno is cleared
 * before those calls so the reason belongs to that call. Tell, seek, temporary names and removal
 * pass through without recording.
 */
#include "core/file_io.h"

#include <cerrno>
#include <cstring>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/u16_string.h"

namespace docforge {

ErrorCode FileOpen(DocumentContext& ctx, const std::string& path, const char* mode,
                   FileHandle* out) {
  errno = 0;
  out->reset(rk_open(path.c_str(), mode));
  if (*out) return kOk;
  // An errno that is unlisted or left at 0 goes to SystemErrorText, so 0 gives "the system gave no
  // reason".
  return RecordOpenError(ctx, path, OpenFailureReason(errno));
}

ErrorCode RecordOpenError(DocumentContext& ctx, const std::string& path, std::u16string_view reason) {
  return RecordError(ctx, kFileOpenError, kFormatFileOpen,
                     {ErrorMessage(MessageEntryForCode(kFileOpenError)), ErrorMessage(kMsgFileName),
                      MbsToU16(path), reason});
}

std::u16string OpenFailureReason(int error) {
  switch (error) {
    case ENOENT: return u"no such file, or a folder on the path does not exist";
    case EACCES:
    case EPERM: return u"permission denied: this user may not open it or a folder on the path";
    case EISDIR: return u"it is a folder, not a file";
    case EINVAL: return u"it is no regular file (a FIFO, a socket or a device), which is never waited on";
    case ENOTDIR: return u"a part of the path is not a folder";
    case ENAMETOOLONG: return u"the path or a name in it is too long";
    case ELOOP: return u"too many links on the path";
    case EROFS: return u"the file system is read-only";
    case ENOSPC: return u"the disk is full";
    // Anything else in the system's words ("Too many open files", "Input/output error").
    default: return SystemErrorText(error);
  }
}

ErrorCode FileRead(DocumentContext& ctx, void* buffer, size_t size, size_t count, rk_file* file,
                   const std::string& file_name) {
  // A null file and a short read of fewer than count items both record 3002 with file_name, and no
  // system reason is attached.
  if (file && rk_read(buffer, size, count, file) == count) return kOk;
  return RecordDetailError(ctx, kFileReadError, kMsgFileName, MbsToU16(file_name));
}

ErrorCode FileWrite(DocumentContext& ctx, const void* buffer, size_t size, size_t count,
                    rk_file* file) {
  // An empty write succeeds without touching the file, even when the file is null.
  if (count == 0 || size == 0) return kOk;
  errno = 0;
  if (file && rk_write(buffer, size, count, file) == count) return kOk;
  return RecordWriteError(ctx, SystemErrorText(errno));
}

ErrorCode FileClose(DocumentContext& ctx, FileHandle* file) {
  if (!*file) return kOk;
  errno = 0;
  // release() clears the handle before the close, so the deleter never closes it a second time,
  // even when the close fails.
  int rc = rk_close(file->release());
  if (rc == 0) return kOk;
  // The data held back in the file's buffer reach the disk here, so a full disk often
  // shows first at the close.
  return RecordWriteError(ctx, SystemErrorText(errno));
}

ErrorCode RecordWriteError(DocumentContext& ctx, std::u16string_view reason) {
  // The path shown is the context's output path, not the name of the file being written.
  return RecordError(ctx, kFileWriteError, kFormatFileOpen,
                     {ErrorMessage(MessageEntryForCode(kFileWriteError)), ErrorMessage(kMsgFileName),
                      MbsToU16(ctx.output_path), reason});
}

std::u16string SystemErrorText(int error) {
  if (error == 0) return u"the system gave no reason";
  char text[256] = {};
  // The GNU strerror_r, which gives a static text or fills the buffer, and is safe in threads.
  return MbsToU16(strerror_r(error, text, sizeof text));
}

// Both FileTell and FileSeek return -1 for a null file without calling the file layer.
int64_t FileTell(rk_file* file) { return file ? rk_tell(file) : -1; }

int FileSeek(rk_file* file, int64_t offset, int origin) {
  return file ? rk_seek(file, offset, origin) : -1;
}

ErrorCode MakeTempFileName(std::string* path, const char* prefix) {
  char buffer[4096];
  // A nonzero result is returned as kFileOpenError with no message recorded, and path is left
  // unchanged.
  if (rk_temp_name(buffer, sizeof buffer, prefix) != 0) return kFileOpenError;
  *path = buffer;
  return kOk;
}

void RemoveFile(const std::string& path) { rk_remove(path.c_str()); }

}  // namespace docforge
