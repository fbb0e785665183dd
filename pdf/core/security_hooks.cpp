/*
 * Links the writer to the security handler held in the context. SetupEncryption makes the file
 * identifier and, when the options ask for it, the handler. Output is collected between
 * BeginEncryptBuffer and EncryptBuffered, encrypted in place under the current request's object
 * number and generation, and then written raw, escaped or as hex. The presence of the handler is
 * the only switch for encryption.
 */
#include "core/security_hooks.h"

#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/pdf_date.h"
#include "core/security/encrypted_string.h"
#include "core/security/md5_digest.h"
#include "core/security/random_salt.h"
#include "core/security/standard_security_handler.h"

namespace docforge {

bool EncryptionOn(const DocumentContext& ctx) { return ctx.security != nullptr; }

void ResetEncryptionForLevel(DocumentContext& ctx) {
  RecheckEncryptOptions(ctx.encrypt_options, ctx.version_level);
}

void MakeFileId(DocumentContext& ctx) {
  DocumentInfo& info = ctx.doc_info;
  info.creation_date = PdfDateString();
  info.mod_date = info.creation_date;

  constexpr size_t kLimit = 256;
  std::string collected;
  auto append = [&](const std::string& piece) {
    // A piece that would bring the total to 256 bytes or more is skipped, but later shorter pieces
    // can still fit; empty texts are skipped.
    if (!piece.empty() && collected.size() + piece.size() < kLimit) collected += piece;
  };
  auto units = [](const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
      bytes += char(u & 0xFF);  // low byte first, as the units are stored
      bytes += char(u >> 8);
    }
    return bytes;
  };
  append(info.creation_date);
  append(info.mod_date);
  for (const std::u16string* text : {&info.author, &info.creator, &info.keywords, &info.subject, &info.title})
    append(units(*text));
  // Random bytes keep documents of the same second, texts and passwords apart.
  const auto salt = RandomSalt();
  collected.append(salt.begin(), salt.end());

  ctx.file_id = Md5Digest({reinterpret_cast<const uint8_t*>(collected.data()), collected.size()});
}

ErrorCode SetupEncryption(DocumentContext& ctx) {
  // The identifier must exist before the handler is made, because the handler's state is derived
  // from it.
  MakeFileId(ctx);
  ctx.security = MakeSecurityHandler(ctx.encrypt_options, ctx.file_id);
  return kOk;
}

ErrorCode BeginEncryptBuffer(DocumentContext& ctx) {
  ctx.encrypt_buffer.Rewind(true);
  ctx.flags |= kEncryptCollect;
  return kOk;
}

ErrorCode EncryptBuffered(DocumentContext& ctx, EncryptedForm form) {
  ctx.flags &= ~kEncryptCollect;
  BlockStream& buffer = ctx.encrypt_buffer;
  std::span<uint8_t> data(buffer.data(), static_cast<size_t>(buffer.length()));
  // Without a handler, or with nothing collected, the bytes are written as collected.
  if (ctx.security && !data.empty())
    ctx.security->EncryptObjectData(ctx.request.number, ctx.request.generation, data);
  std::string text;
  switch (form) {
    case EncryptedForm::kRaw:
      text.assign(data.begin(), data.end());
      break;
    case EncryptedForm::kLiteralEscaped:
      text = EscapeStringBytes(data);
      break;
    case EncryptedForm::kHex:
      text = HexDigits(data);
      break;
  }
  // `data` points into the buffer, so the text must be copied out before the buffer is freed.
  buffer.Free();
  return FileOut(ctx, text.data(), text.size());
}

}  // namespace docforge
