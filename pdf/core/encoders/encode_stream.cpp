/*
 * Routes a stream to the encoder its parameter code names, and turns an allocation failure thrown
 * anywhere below into kEncoderNoMemory.
 */
#include "core/encoders/encode_stream.h"

#include <new>
#include <string>
#include <vector>

#include "core/ascii85_encoder.h"
#include "core/encoders/ccitt_encoder.h"
#include "core/encoders/dct_encoder.h"
#include "core/encoders/jpx_encoder.h"
#include "core/encoders/run_length_encoder.h"
#include "core/flate_encoder.h"

namespace docforge {
namespace {

int Dispatch(std::span<const std::uint8_t> in, ByteBuffer& out, const EncoderParams& params,
             int ascii85Mode) {
  switch (params.code) {
    case EncoderCode::kFlate: {
      // Flate and ASCII85 first build their output in a separate container, then copy it into out
      // in one append.
      std::vector<std::uint8_t> compressed;
      // Image samples: zlib gives the shorter stream where they carry noise.
      if (const int rc = FlateCompress(in.data(), in.size(), &compressed, FlateBy::kZlib)) return rc;
      return out.Append(compressed.data(), compressed.size()) ? kEncoderOk : kEncoderNoMemory;
    }
    case EncoderCode::kAscii85: {
      std::string text;
      Ascii85Encode(in.data(), in.size(),
                    ascii85Mode == 2 ? Ascii85End::kEndOfData : Ascii85End::kLineFeed, &text);
      return out.Append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())
                 ? kEncoderOk
                 : kEncoderNoMemory;
    }
    case EncoderCode::kRunLength:
      return RunLengthEncode(in, out);
    case EncoderCode::kCcittFax:
      return CcittFaxEncode(in, params, out);
    case EncoderCode::kDct:
      return DctEncode(in, params, out);
    case EncoderCode::kJpx:
      return JpxEncode(in, params, out);
    case EncoderCode::kReserved:
      return kEncoderReservedCode;
    default:
      // ASCIIHex has no filter name to go with it; unknown codes encode nothing.
      return kEncoderOk;
  }
}

}  // namespace

int EncodeStream(const ByteBuffer& in, ByteBuffer& out, const EncoderParams* params,
                 int ascii85Mode) {
  // Passes on the buffer's filled bytes: its length, not its capacity.
  return EncodeStream(in.bytes(), out, params, ascii85Mode);
}

int EncodeStream(std::span<const std::uint8_t> in, ByteBuffer& out, const EncoderParams* params,
                 int ascii85Mode) {
  // A null parameter block returns before dispatch, so out is left as it was.
  if (params == nullptr) return kEncoderOk;
  // The vector and string in Dispatch can throw std::bad_alloc. Catching it here keeps that
  // exception from leaving the encoder.
  try {
    return Dispatch(in, out, *params, ascii85Mode);
  } catch (const std::bad_alloc&) {
    return kEncoderNoMemory;
  }
}

}  // namespace docforge
