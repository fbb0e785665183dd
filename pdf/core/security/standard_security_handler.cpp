/*
 * Puts the document's EncryptionState behind the SecurityHandler interface. Object data is
 * encrypted with keys derived from the held state, and the /Encrypt dictionary body is written
 * from that state. The factory returns a handler only when the options turn encryption on.
 */
#include "core/security/standard_security_handler.h"

#include <string>

#include "core/output_sink.h"
#include "core/security/encrypted_string.h"

namespace docforge {

void StandardSecurityHandler::EncryptObjectData(uint32_t number, uint32_t generation,
                                                std::span<uint8_t> data) {
  docforge::EncryptObjectData(state_, number, generation, data);
}

ErrorCode StandardSecurityHandler::WriteEncryptDict(DocumentContext& ctx) {
  // /O and /U may hold any byte, NUL included, so the text is written as bytes.
  const std::string text = EncryptDictionaryText(state_) + "\n";
  return OutWrite(ctx, text.data(), text.size());
}

std::unique_ptr<SecurityHandler> MakeSecurityHandler(const EncryptSettings& settings,
                                                     const FileIdentifier& fileId) {
  const EncryptionState state = MakeEncryptionState(settings, fileId);
  // A null handler is what EncryptionOn reads as no encryption.
  if (!state.on) return nullptr;
  return std::make_unique<StandardSecurityHandler>(state);
}

}  // namespace docforge
