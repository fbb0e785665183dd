// The standard security handler as the writer uses it: object keys over the document's
// encryption state and the /Encrypt dictionary.
#pragma once

#include <memory>

#include "core/security/standard_security.h"
#include "core/security_hooks.h"

namespace docforge {

class StandardSecurityHandler final : public SecurityHandler {
 public:
  explicit StandardSecurityHandler(const EncryptionState& state) : state_(state) {}

  void EncryptObjectData(uint32_t number, uint32_t generation, std::span<uint8_t> data) override;
  ErrorCode WriteEncryptDict(DocumentContext& ctx) override;
  std::span<const uint8_t> FileKey() const override { return state_.fileKey.view(); }

  const EncryptionState& state() const { return state_; }

 private:
  EncryptionState state_;
};

// The handler for a document whose options ask for encryption; null otherwise.
std::unique_ptr<SecurityHandler> MakeSecurityHandler(const EncryptSettings& settings,
                                                     const FileIdentifier& fileId);

}  // namespace docforge
