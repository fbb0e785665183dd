/* lzwkit: stands in for the outside LZW decoding library that the PDF page reader loads
 * by file name and binds by export name, and that the printer driver preloads with its
 * library set. It decodes the LZW data of PDF streams (codes of 9 to 12 bits, most
 * significant bit first, 256 clears the table, 257 ends the data, the code width grows
 * one code early) and GIF image data (codes least significant bit first, from one bit
 * more than the minimum code size up to 12 bits, the width growing when the table
 * reaches a power of two).
 *
 * The exports have C linkage so that they are found by their plain names, and pass the
 * data as std::string pointers, the form in which the page reader holds stream data;
 * the library and its callers therefore share one C++ standard library (libstdc++).
 * No exception leaves an export.
 *
 * Decoding never reads or writes outside the strings, stops at the first code that is
 * not yet defined, and, once the table holds 4096 entries, goes on with 12-bit codes
 * without adding entries until a clear code comes. */
#ifndef PP_LZWKIT_H
#define PP_LZWKIT_H

#include <string>

#if defined(LZWKIT_BUILD)
#define LZWKIT_API __attribute__((visibility("default")))
#else
#define LZWKIT_API
#endif

/* Results. On every result but LZWKIT_BAD_ARGUMENT the output holds the bytes decoded
 * before decoding stopped. */
enum LzwKitResult {
  LZWKIT_OK = 0,           /* the end-of-data code was reached */
  LZWKIT_NO_END_CODE = 1,  /* the input ran out before the end-of-data code */
  LZWKIT_INVALID_CODE = 2, /* a code that is not in the table; decoding stopped there */
  LZWKIT_BAD_ARGUMENT = 3, /* a null pointer or a minimum code size outside 2..8 */
  LZWKIT_NO_MEMORY = 4,    /* the output could not grow */
};

extern "C" {

/* Replaces *out with the decoded bytes of the PDF LZW data in *in (`in` and `out` may be
 * the same string). */
LZWKIT_API int DecodePdfData(const std::string* in, std::string* out);

/* Replaces *out with the decoded bytes of GIF LZW image data: the image's data
 * sub-blocks joined without their length bytes, decoded with the image's minimum code
 * size (2 to 8); each output byte is one colour index. */
LZWKIT_API int DecodeGifData(const std::string* in, std::string* out, int min_code_size);

/* The two exports' types, for callers that bind them by name. */
typedef int (*LzwKitDecodePdfFn)(const std::string*, std::string*);
typedef int (*LzwKitDecodeGifFn)(const std::string*, std::string*, int);

}  // extern "C"

#endif
