#include "core/file_io.h"

#include <cstring>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/u16_string.h"

namespace docforge {

ErrorCode FileOpen(DocumentContext& ctx, const std::string& path, const char* mode,
                   FileHandle* out) {
  out->reset(rk_open(path.c_str(), mode));
  if (*out) return kOk;
  return RecordOpenError(ctx, path);
}

ErrorCode RecordOpenError(DocumentContext& ctx, const std::string& path) {
  return RecordError(ctx, kFileOpenError, kFormatFileOpen,
                     {ErrorMessage(MessageEntryForCode(kFileOpenError)), ErrorMessage(kMsgFileName),
                      MbsToU16(path), std::u16string_view()});
}

ErrorCode FileRead(DocumentContext& ctx, void* buffer, size_t size, size_t count, rk_file* file,
                   const std::string& file_name) {
  if (file && rk_read(buffer, size, count, file) == count) return kOk;
  return RecordDetailError(ctx, kFileReadError, kMsgFileName, MbsToU16(file_name));
}

ErrorCode FileWrite(DocumentContext& ctx, const void* buffer, size_t size, size_t count,
                    rk_file* file) {
  if (count == 0 || size == 0) return kOk;
  if (file && rk_write(buffer, size, count, file) == count) return kOk;
  return RecordDetailError(ctx, kFileWriteError, kMsgFileName, MbsToU16(ctx.output_path));
}

ErrorCode FileClose(DocumentContext& ctx, FileHandle* file) {
  if (!*file) return kOk;
  int rc = rk_close(file->release());
  if (rc == 0) return kOk;
  return RecordDetailError(ctx, kFileWriteError, kMsgFileName, MbsToU16(ctx.output_path));
}

int64_t FileTell(rk_file* file) { return file ? rk_tell(file) : -1; }

int FileSeek(rk_file* file, int64_t offset, int origin) {
  return file ? rk_seek(file, offset, origin) : -1;
}

ErrorCode MakeTempFileName(std::string* path, const char* prefix) {
  char buffer[4096];
  if (rk_temp_name(buffer, sizeof buffer, prefix) != 0) return kFileOpenError;
  *path = buffer;
  return kOk;
}

void RemoveFile(const std::string& path) { rk_remove(path.c_str()); }

}  // namespace docforge
