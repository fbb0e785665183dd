// The points at which the standard security handler encrypts the output. Encryption is
// on exactly when the context holds a SecurityHandler (set up by pl_OpenPdf from the
// options of pl_PutEncryptOpt); without one every hook passes bytes through unchanged.
//
// Hook points in the writer:
//  - literal and UTF-16 text strings (serializer): "(", BeginEncryptBuffer, the bytes,
//    EncryptBuffered(kLiteralEscaped), ")";
//  - stream objects, page content streams among them (object_writer.cpp:
//    WriteStreamRecord, WriteStreamObject);
//  - the /Encrypt dictionary (WriteDocumentTail) and its reference in the trailer.
// Inside an object-stream member strings are never encrypted one by one: the object
// stream is encrypted as a whole.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

class SecurityHandler {
 public:
  virtual ~SecurityHandler() = default;
  // Encrypts `data` in place with the key of object (number, generation).
  virtual void EncryptObjectData(uint32_t number, uint32_t generation, std::span<uint8_t> data) = 0;
  // Writes the body of the /Encrypt dictionary.
  virtual ErrorCode WriteEncryptDict(DocumentContext& ctx) = 0;
  // The file key (5 to 16 bytes), for objects another library encrypts for this file.
  virtual std::span<const uint8_t> FileKey() const { return {}; }
};

bool EncryptionOn(const DocumentContext& ctx);

// The version level changed (pl_Initial, pl_SetPdfVersion): the encryption options are
// derived anew for it. Nothing to do while no options can be given.
void ResetEncryptionForLevel(DocumentContext& ctx);

// The document's 16-byte file identifier: MD5 over the creation and modification dates
// and the information texts (each piece while the total stays below 256 bytes); sets
// CreationDate and ModDate to the current local time.
void MakeFileId(DocumentContext& ctx);

// Makes the file identifier and the dates, and the security handler when the options
// ask for encryption (called by pl_OpenPdf before anything but the header is written).
ErrorCode SetupEncryption(DocumentContext& ctx);

// Output from here on is collected for encryption.
ErrorCode BeginEncryptBuffer(DocumentContext& ctx);
// How encrypted bytes are written: as they are (stream data), with the literal-string
// escapes (between parentheses the caller writes), or as hexadecimal digits (between
// angle brackets the caller writes).
enum class EncryptedForm { kRaw, kLiteralEscaped, kHex };

// Encrypts what was collected with the current object's key and writes it to the file
// in `form`. The buffer is freed and collection ends also after a failure.
ErrorCode EncryptBuffered(DocumentContext& ctx, EncryptedForm form);

}  // namespace docforge
