#include "source_security.h"

#include <array>
#include <cstring>
#include <span>

#include "core/security/md5_digest.h"
#include "core/security/rc4_cipher.h"
#include "found_text.h"

namespace FOLIANT {

namespace {

constexpr std::array<unsigned char, 32> kPadding{
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Md5(std::string_view s) {
  const auto hash = docforge::Md5Digest(Bytes(s));
  return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

void Rc4(std::string_view key, std::string& data) {
  docforge::Rc4Crypt(Bytes(key), {reinterpret_cast<std::uint8_t*>(data.data()), data.size()});
}

std::string PaddedEmptyPassword() { return std::string(reinterpret_cast<const char*>(kPadding.data()), 32); }

std::string XorKey(std::string_view key, int value) {
  std::string k(key);
  for (char& c : k) c = char(static_cast<unsigned char>(c) ^ value);
  return k;
}

// The AES cipher an /Encrypt dictionary names, said for a message; empty when it names
// none. AES-256 comes with /V 5 (revisions 5 and 6); AES-128 and AES-256 as the method
// of a crypt filter that /StmF or /StrF chooses under /V 4 or later.
std::string AesCipher(const PdfObject& encrypt) {
  const PdfObject& v = encrypt.Get("V");
  const PdfObject& r = encrypt.Get("R");
  std::string named;
  for (const char* chooser : {"StmF", "StrF", "EFF"}) {
    const PdfObject& filter = encrypt.Get(chooser);
    if (filter.kind != ObjKind::kName || filter.text == "Identity") continue;
    const PdfObject& method = encrypt.Get("CF").Get(filter.text).Get("CFM");
    if (method.IsName("AESV2")) return "AES-128 (crypt filter /AESV2)";
    if (method.IsName("AESV3")) named = "AES-256 (crypt filter /AESV3)";
  }
  if (!named.empty()) return named;
  if ((v.kind == ObjKind::kInt && v.integer == 5) || (r.kind == ObjKind::kInt && (r.integer == 5 || r.integer == 6)))
    return "AES-256 (/V 5, crypt filter /AESV3)";
  return {};
}

}  // namespace

void CryptWithObjectKey(std::string_view file_key, ObjectId id, char* data, std::size_t size) {
  std::string material(file_key);
  material.push_back(char(id.num & 0xFF));
  material.push_back(char((id.num >> 8) & 0xFF));
  material.push_back(char((id.num >> 16) & 0xFF));
  material.push_back(char(id.gen & 0xFF));
  material.push_back(char((id.gen >> 8) & 0xFF));
  const std::string digest = Md5(material);
  const std::size_t n = file_key.size() + 5 > 16 ? 16 : file_key.size() + 5;
  docforge::Rc4Crypt(Bytes(std::string_view(digest).substr(0, n)),
                     {reinterpret_cast<std::uint8_t*>(data), size});
}

std::string SourceSecurity::ComputeFileKey(std::string_view padded) const {
  std::string input(padded);
  input += o_.substr(0, 32);
  for (int s = 0; s < 32; s += 8) input.push_back(char((std::uint32_t(p_) >> s) & 0xFF));
  input += id_;
  if (!encrypt_metadata_ && revision_ >= 4) input.append(4, '\xFF');
  std::string key = Md5(input).substr(0, std::size_t(key_bytes_));
  if (revision_ >= 3)
    for (int i = 0; i < 50; ++i) key = Md5(key).substr(0, std::size_t(key_bytes_));
  return key;
}

bool SourceSecurity::CheckUserPassword(std::string_view padded, std::string& key) const {
  key = ComputeFileKey(padded);
  if (revision_ < 3) {
    std::string u = u_.substr(0, 32);
    Rc4(key, u);
    return std::memcmp(u.data(), kPadding.data(), 32) == 0;
  }
  std::string u = u_.substr(0, 16);
  for (int i = 19; i >= 1; --i) Rc4(XorKey(key, i), u);
  Rc4(key, u);
  const std::string expected = Md5(PaddedEmptyPassword() + id_).substr(0, 16);
  return u == expected;
}

int SourceSecurity::Refuse(bool unsupported, std::string what) {
  unsupported_ = unsupported;
  refusal_ = std::move(what);
  return kReaderBadStructure;
}

int SourceSecurity::Open(const PdfObject& encrypt, std::string_view first_id) {
  unsupported_ = false;
  refusal_.clear();
  if (!encrypt.IsDictLike()) return Refuse(false, "its encryption dictionary (/Encrypt) cannot be read");
  const PdfObject& filter = encrypt.Get("Filter");
  if (!filter.IsName("Standard")) {
    if (filter.kind == ObjKind::kName)
      return Refuse(true, "the security handler " + ShownName(filter.text) + " (not /Standard)");
    return Refuse(false, "its encryption dictionary names no security handler (/Filter)");
  }
  if (std::string aes = AesCipher(encrypt); !aes.empty()) return Refuse(true, std::move(aes));
  const PdfObject& v = encrypt.Get("V");
  const PdfObject& r = encrypt.Get("R");
  const PdfObject& p = encrypt.Get("P");
  const PdfObject& o = encrypt.Get("O");
  const PdfObject& u = encrypt.Get("U");
  const std::string incomplete = "its encryption dictionary lacks /R, /P, /O or /U, or holds them out of range";
  if (r.kind != ObjKind::kInt || p.kind != ObjKind::kInt || o.kind != ObjKind::kString ||
      u.kind != ObjKind::kString)
    return Refuse(false, incomplete);
  const std::int64_t version = v.kind == ObjKind::kInt ? v.integer : 0;
  // Both ranges are checked on the 64-bit values, before anything narrows them.
  if (r.integer < 2 || r.integer > 4 || version < 0 || version > 4 || version == 3) return Refuse(false, incomplete);
  revision_ = int(r.integer);
  // /O and /U carry 32 meaningful bytes; longer values are cut, implausible ones refused.
  if (o.text.size() < 32 || u.text.size() < 32 || o.text.size() > 127 || u.text.size() > 127)
    return Refuse(false, incomplete);
  if (p.integer < INT32_MIN || p.integer > UINT32_MAX) return Refuse(false, incomplete);
  p_ = std::int32_t(std::uint32_t(p.integer & 0xFFFFFFFF));
  o_ = o.text.substr(0, 32);
  u_ = u.text.substr(0, 32);
  // The key hashes the whole first identifier, whatever its length; none hashes nothing.
  id_ = std::string(first_id);
  std::int64_t bits = 40;
  if (version == 4) {
    // Crypt filters: only RC4 (/V2) through the standard one is read here.
    const PdfObject& cf = encrypt.Get("CF").Get("StdCF");
    if (!cf.IsDictLike()) return Refuse(false, "its encryption dictionary defines no crypt filter /StdCF");
    if (!cf.Get("CFM").IsName("V2") || !encrypt.Get("StmF").IsName("StdCF") ||
        !encrypt.Get("StrF").IsName("StdCF"))
      return Refuse(true, "crypt filters other than /StdCF with RC4 for strings and streams alike");
    bits = 128;
    const PdfObject& len = cf.Get("Length");
    // A length in bytes (up to 16) is taken in bits; a negative one stays negative and
    // is refused below, and no product can wrap.
    if (len.kind == ObjKind::kInt) bits = len.integer > 0 && len.integer <= 16 ? len.integer * 8 : len.integer;
    const PdfObject& meta = encrypt.Get("EncryptMetadata");
    if (meta.kind == ObjKind::kBool) encrypt_metadata_ = meta.boolean;
  } else if (version >= 2) {
    const PdfObject& len = encrypt.Get("Length");
    bits = len.kind == ObjKind::kInt ? len.integer : (revision_ >= 3 ? 128 : 40);
  }
  if (bits < 40 || bits > 128 || bits % 8 != 0)
    return Refuse(false, "its encryption dictionary gives a key length of " + std::to_string(bits) +
                             " bits, not 40 to 128 in whole bytes");
  // Revision 2 keys are five bytes by the standard's rule, yet writers (and qpdf) take
  // /Length at its word; each length is tried, the /U check telling which one holds.
  const int length_bytes = int(bits / 8);
  std::array<int, 2> lengths{length_bytes, 0};
  if (revision_ == 2 && length_bytes != 5) lengths = {5, length_bytes};
  for (int bytes : lengths) {
    if (bytes == 0) break;
    key_bytes_ = bytes;
    if (TryEmptyPasswords()) return kReaderOk;
  }
  key_bytes_ = lengths[0];
  mode_ = OWNER_PASSWORD;
  key_.clear();
  key_valid_ = false;
  return kReaderOk;
}

bool SourceSecurity::TryEmptyPasswords() {
  std::string key;
  if (CheckUserPassword(PaddedEmptyPassword(), key)) {
    mode_ = USER_PASSWORD;
    key_ = key;
    key_valid_ = true;
    return true;
  }
  // Owner path: the empty owner password gives the RC4 key that uncovers the user
  // password inside /O.
  std::string owner_key = Md5(PaddedEmptyPassword());
  if (revision_ >= 3)
    for (int i = 0; i < 50; ++i) owner_key = Md5(owner_key);
  owner_key.resize(std::size_t(key_bytes_));
  std::string user = o_;
  if (revision_ < 3) {
    Rc4(owner_key, user);
  } else {
    for (int i = 19; i >= 0; --i) Rc4(XorKey(owner_key, i), user);
  }
  if (!CheckUserPassword(user, key)) return false;
  mode_ = OWNER_PASSWORD;
  key_ = key;
  key_valid_ = true;
  return true;
}

}  // namespace FOLIANT
