/* rktlink: stands in for the outside file and code-conversion library through which
 * docforge and fontwell read and write every file and convert named code pages to and
 * from UTF-16. Paths are UTF-8 and may use '/' or '\' as separators. */
#ifndef RKTLINK_H
#define RKTLINK_H

#include <stddef.h>
#include <stdint.h>
#include <stdarg.h>

#if defined(RKTLINK_BUILD)
#define RKTLINK_API __attribute__((visibility("default")))
#else
#define RKTLINK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rk_file rk_file;

/* Opens `path` with a C library mode ("rb", "wb", "ab", "r+b", "wbx" ...); null on failure.
 * Only a regular file is opened, and the open never waits: a FIFO, socket or device at the
 * path fails with errno EINVAL, a folder with EISDIR. */
RKTLINK_API rk_file* rk_open(const char* path, const char* mode);
/* Closes a non-null handle; 0 on success (a failed flush of written data is non-zero, with
 * errno saying why). */
RKTLINK_API int rk_close(rk_file* file);
/* Item-wise read and write; the result is the number of whole items done (a short write
 * leaves errno saying why). */
RKTLINK_API size_t rk_read(void* buffer, size_t size, size_t count, rk_file* file);
RKTLINK_API size_t rk_write(const void* buffer, size_t size, size_t count, rk_file* file);
/* origin is SEEK_SET, SEEK_CUR or SEEK_END; 0 on success. */
RKTLINK_API int rk_seek(rk_file* file, int64_t offset, int origin);
/* Byte offset from the start of the file (every byte written counts); -1 on failure. */
RKTLINK_API int64_t rk_tell(rk_file* file);
/* Size of the file in bytes; -1 on failure. The position is unchanged. */
RKTLINK_API int64_t rk_length(rk_file* file);
/* One byte / a 16-bit / a 32-bit value in the byte order given (big_endian != 0 for
 * most significant byte first); 1 on success, 0 at end of file or on failure. */
RKTLINK_API int rk_read_u8(rk_file* file, uint8_t* value);
RKTLINK_API int rk_read_u16(rk_file* file, uint16_t* value, int big_endian);
RKTLINK_API int rk_read_u32(rk_file* file, uint32_t* value, int big_endian);
/* Formatted write as the C library's; the number of bytes written or -1. */
RKTLINK_API int rk_printf(rk_file* file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
RKTLINK_API int rk_vprintf(rk_file* file, const char* format, va_list args);

/* Creates a new empty temporary file (mkstemp in $TMPDIR or /tmp, name beginning with
 * `prefix`, which may be null) and writes its path into buffer; 0 on success, -1 when
 * the name does not fit or no file could be created. The caller removes the file. */
RKTLINK_API int rk_temp_name(char* buffer, size_t capacity, const char* prefix);
/* Removes a file; 0 on success. */
RKTLINK_API int rk_remove(const char* path);

/* Named code-page conversion. The caller owns the record: it opens it with the output
 * encoding, sets the input encoding, then for each conversion fills in, in_len, out and
 * out_cap and calls rk_conv_convert, which sets out_len; it closes it after a
 * successful open. Names: "UTF-16" (UTF-16LE, no byte-order mark), "ISO-10646-UCS-2"
 * (UCS-2LE), "ISO-10646-UCS-4", "UTF-8", "ISO8859-1", "Shift_JIS", "WINDOWS31J",
 * "EUC-JP", "EUC-JP-FIX", "ISO-2022-JP", "GBK-EUC-H", "ChineseGBK", "ETen-B5-H",
 * "ChineseBIG5", "KSC-EUC-H", "KoreanKSC" and "windows-1250" to "windows-1258". */
typedef struct rk_converter {
  const void* in;
  size_t in_len;  /* bytes */
  void* out;
  size_t out_cap; /* bytes */
  size_t out_len; /* bytes produced by the last conversion */
  void* impl;     /* owned by the layer */
} rk_converter;

/* 0 on success; -1 for an unknown name or when the converter cannot be made. */
RKTLINK_API int rk_conv_open(rk_converter* conv, int out_options, const char* out_encoding);
RKTLINK_API int rk_conv_set_input(rk_converter* conv, int in_options, const char* in_encoding);
/* 0 on success; -1 when the input is not valid in its encoding, a character has no
 * mapping in the output encoding, or the output does not fit in out_cap. With out null
 * and out_cap 0 it only measures: out_len receives the size needed. */
RKTLINK_API int rk_conv_convert(rk_converter* conv);
RKTLINK_API void rk_conv_close(rk_converter* conv);

#ifdef __cplusplus
}
#endif

#endif
