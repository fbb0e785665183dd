// The writer's file access, over the outside file layer. Failures are recorded with
// their messages (open 3001, read 3002, write 3003).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/error_codes.h"
#include "rktlink.h"

namespace docforge {

struct DocumentContext;

struct RkFileCloser {
  void operator()(rk_file* file) const { rk_close(file); }
};
using FileHandle = std::unique_ptr<rk_file, RkFileCloser>;

ErrorCode FileOpen(DocumentContext& ctx, const std::string& path, const char* mode,
                   FileHandle* out);
// Records 3001 with the path and, on the last line, why it could not be opened.
ErrorCode RecordOpenError(DocumentContext& ctx, const std::string& path, std::u16string_view reason);
// Why a file could not be opened, from the system's error number.
std::u16string OpenFailureReason(int error);
ErrorCode FileRead(DocumentContext& ctx, void* buffer, size_t size, size_t count, rk_file* file,
                   const std::string& file_name);
// Writes to `file`; a short write records 3003 with the output path and the system's reason.
ErrorCode FileWrite(DocumentContext& ctx, const void* buffer, size_t size, size_t count,
                    rk_file* file);
// Closes and clears the handle; a failed flush of written data records 3003 with the
// system's reason.
ErrorCode FileClose(DocumentContext& ctx, FileHandle* file);
// Records 3003 with the output path and, on the last line, why the document could not be
// written (a full disk, a folder that refuses the name), as the open failure says why.
ErrorCode RecordWriteError(DocumentContext& ctx, std::u16string_view reason);
// The system's own text for an error number ("No space left on device").
std::u16string SystemErrorText(int error);
int64_t FileTell(rk_file* file);
int FileSeek(rk_file* file, int64_t offset, int origin);
// A new temporary file (created empty, so the name cannot be taken meanwhile).
ErrorCode MakeTempFileName(std::string* path, const char* prefix);
void RemoveFile(const std::string& path);

}  // namespace docforge
