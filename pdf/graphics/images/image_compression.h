// Compression of image samples over the stream encoders: the front ends per filter,
// the choice of method per image class, and the mapping of the caller's options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/encoders/encoder_params.h"
#include "core/error_codes.h"
#include "core/object_writer.h"
#include "graphics/images/image_record.h"

namespace docforge {

struct DocumentContext;

// The stored method of a caller's colour or gray method at the document's version.
int32_t StoredImageCompression(int32_t caller_method, int32_t version_level);
// The stored one-bit method of a caller's method.
int32_t StoredMonoCompression(int32_t caller_method);

// Encodes `data` in place with `params`, then with ASCII85 when `filters` lists it;
// 3024 for any encoder failure.
ErrorCode CompressBlock(DocumentContext& ctx, std::vector<uint8_t>& data, const EncoderParams& params,
                        const FilterList& filters, int ascii85_mode);
ErrorCode FlateCompressBlock(DocumentContext& ctx, std::vector<uint8_t>& data, FilterList* filters,
                             bool ascii_allowed);
ErrorCode DctCompressBlock(DocumentContext& ctx, const ImageRecord& record, std::vector<uint8_t>& data,
                           FilterList* filters);
ErrorCode JpxCompressBlock(DocumentContext& ctx, const ImageRecord& record, std::vector<uint8_t>& data,
                           FilterList* filters);
ErrorCode Ascii85CompressBlock(DocumentContext& ctx, std::vector<uint8_t>& data, FilterList* filters,
                               int ascii85_mode);
ErrorCode MonoCompressBlock(DocumentContext& ctx, const ImageRecord& record, std::vector<uint8_t>& data,
                            int32_t method, FilterList* filters);
ErrorCode FlateCompressString(DocumentContext& ctx, std::string& bytes, FilterList* filters, bool ascii_allowed);

// Compresses the record's samples as its class's settings ask; the filters applied join
// the record's list.
ErrorCode EncodeImageData(DocumentContext& ctx, ImageRecord& record);

}  // namespace docforge
