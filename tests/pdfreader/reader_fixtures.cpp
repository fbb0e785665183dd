/*
 * Builds the PDF files the reader tests run on and returns them as name and path pairs. The set
 * holds the Debian documents when they are installed, docforge-written files at three version
 * levels with and without object streams and encryption, qpdf rewrites of the first fixture, a
 * hand-encrypted owner-only file and a one-object incremental update. The first fixture is the
 * base for every qpdf variant and for the incremental file, so the order in which fixtures are
 * added matters. BuildPdf and BuildNumberedPdf write cross-reference tables with exact offsets
 * from object bodies. Deflate and RunLengthEncoded produce encoded stream data for other tests.
 */
#include "reader_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "core/security/md5_digest.h"
#include "core/security/rc4_cipher.h"
#include "docforge.h"
#include "process.h"
#include "source_security.h"

namespace pptest {

namespace {

// Used only when FileExists finds them. When present, the first of them becomes the base for the
// qpdf variants.
const char* const kDebianPdfs[] = {
    "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
    "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
};

// Prepends "qpdf" to the arguments. Exit code 3 counts as success, as the inline note says.
bool Qpdf(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"qpdf"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = RunCommand(argv);
  return r.exit_code == 0 || r.exit_code == 3;  // 3: warnings only
}

}  // namespace

// Each step is chained through ok, so the first failing call skips the rest, while pl_Finish still
// runs on every path. The encrypted case uses owner password "owner", a 128-bit key and
// permissions -3904. The rectangle's x shifts by i % 7, so the pages differ.
bool WriteDocforgeFile(const std::string& path, int level, bool object_streams, bool encrypted, int pages) {
  PL_HANDLE doc = nullptr;
  if (pl_Initial(&doc, nullptr) != 0) return false;
  bool ok = pl_SetPdfVersion(doc, level) == 0;
  if (object_streams) ok = ok && pl_SetObjOpt(doc, 1) == 0;
  if (encrypted) {
    EncryptOptions options{};
    std::strcpy(options.ownerPassword, "owner");
    options.permissions = -3904;
    options.keyLength = 128;
    ok = ok && pl_PutEncryptOpt(doc, &options) == 0;
  }
  ok = ok && pl_OpenPdf(doc, path.c_str(), 0, 595.0f, 842.0f) == 0 && pl_CreatePages(doc) == 0;
  for (int i = 0; ok && i < pages; ++i) {
    ok = pl_CreatePage(doc) == 0 && pl_SetPagePaper(doc, 595.0f, 842.0f) == 0 &&
         pl_SetColor(doc, 12, 0.2f, 0.4f, 0.6f, 0) == 0 && pl_Rect(doc, 50.0f + i % 7, 60, 200, 100) == 0 &&
         pl_Paint(doc, PL_PAINT_FILL) == 0 && pl_Circle(doc, 300, 400, 50) == 0 && pl_Paint(doc, PL_PAINT_STROKE) == 0 &&
         pl_ClosePage(doc, 0) == 0;
  }
  ok = ok && pl_ClosePages(doc) == 0 && pl_ClosePdf(doc) == 0;
  if (!ok) {
    std::string message;
    // The UTF-16 error text is narrowed to ASCII, and any non-ASCII unit becomes '?'.
    for (const char16_t* p = pl_GetErrorMessage(doc); *p; ++p) message += *p < 0x80 ? char(*p) : '?';
    std::fprintf(stderr, "docforge fixture %s: %s\n", path.c_str(), message.c_str());
  }
  pl_Finish(&doc);
  return ok;
}

// If the file cannot be opened, nothing is written but the path is still returned.
std::string WriteFileBytes(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.file(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// Numbers the objects 1..n in the order given, all with generation 0, so objects[0] has to be the
// catalog that /Root names. Each offset is recorded before its "N 0 obj", and every entry is 20
// bytes. Three objects give the header "0 4" and /Size 4.
std::string BuildPdf(const std::vector<std::string>& objects, const std::string& trailer_extra) {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailer_extra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

namespace {

// Fixed 32 bytes that Padded appends to a password and that U is computed from.
const unsigned char kPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Returns the raw 16-byte digest, not hex.
std::string Md5(const std::string& s) {
  const auto h = docforge::Md5Digest({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
  return std::string(reinterpret_cast<const char*>(h.data()), 16);
}

// Encrypts or decrypts data in place, since RC4 is symmetric.
void Rc4(const std::string& key, std::string& data) {
  docforge::Rc4Crypt({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()},
                     {reinterpret_cast<std::uint8_t*>(data.data()), data.size()});
}

// Always 32 bytes: "user" keeps its 4 bytes followed by the first 28 bytes of kPad. A longer
// password is cut at 32.
std::string Padded(const std::string& password) {
  return (password + std::string(reinterpret_cast<const char*>(kPad), 32)).substr(0, 32);
}

// Twenty passes. Pass i XORs every key byte with i, so pass 0 uses the key unchanged.
void Rc4Rounds(const std::string& key, std::string& data) {
  for (int i = 0; i <= 19; ++i) {
    std::string k = key;
    for (char& ch : k) ch = char(static_cast<unsigned char>(ch) ^ i);
    Rc4(k, data);
  }
}

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char ch : bytes) {
    out += kHex[ch >> 4];
    out += kHex[ch & 15];
  }
  return out;
}

}  // namespace

// Revision 3 file with a 16-byte key and an empty owner password. The owner key is MD5 of the
// padded empty string rehashed 50 times; O is padded "user" after 20 RC4 rounds. The file key
// hashes padded "user", O, four permission bytes and the ID, then rehashes 50 times. The content
// stream (object 4) and the /Title string (object 6) are encrypted with their per-object keys.
bool WriteOwnerOnlyFile(const std::string& path) {
  const std::string id = "0123456789abcdef";
  std::string owner_key = Md5(Padded(""));
  for (int i = 0; i < 50; ++i) owner_key = Md5(owner_key);
  std::string o = Padded("user");
  Rc4Rounds(owner_key, o);
  std::string key_input = Padded("user") + o + std::string("\xFC\xFF\xFF\xFF", 4) + id;
  std::string key = Md5(key_input);
  for (int i = 0; i < 50; ++i) key = Md5(key);
  std::string u = Md5(std::string(reinterpret_cast<const char*>(kPad), 32) + id);
  Rc4Rounds(key, u);
  // The 16 computed bytes are followed by 16 zeros to make the 32-byte U entry.
  u += std::string(16, '\0');
  std::string content = "0 0 1 rg 10 10 100 100 re f";
  FOLIANT::CryptWithObjectKey(key, {4, 0}, content.data(), content.size());
  std::string title = "locked";
  FOLIANT::CryptWithObjectKey(key, {6, 0}, title.data(), title.size());
  const std::string pdf = BuildNumberedPdf(
      {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
       {4, 0, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
       {5, 0, "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <" + Hex(o) + "> /U <" + Hex(u) + "> >>"},
       {6, 0, "<< /Title <" + Hex(title) + "> >>"}},
      "/Encrypt 5 0 R /Info 6 0 R /ID [<" + Hex(id) + "> <" + Hex(id) + ">]");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  return std::fclose(f) == 0;
}

// Revision 2 file with an empty user password and owner "owner". It uses a single RC4 pass and no
// rehashing, and both keys are cut to key_bytes, which cannot exceed the 16 bytes of the digest.
// Only object 4 is encrypted.
bool WriteRevision2File(const std::string& path, int key_bytes) {
  const std::string id = "fedcba9876543210";
  std::string owner_key = Md5(Padded("owner")).substr(0, std::size_t(key_bytes));
  std::string o = Padded("");
  Rc4(owner_key, o);
  const std::string key = Md5(Padded("") + o + std::string("\xFC\xFF\xFF\xFF", 4) + id).substr(0, std::size_t(key_bytes));
  std::string u = Padded("");
  Rc4(key, u);
  std::string content = "0 0 1 rg 10 10 100 100 re f";
  FOLIANT::CryptWithObjectKey(key, {4, 0}, content.data(), content.size());
  const std::string pdf = BuildNumberedPdf(
      {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
       {4, 0, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
       {5, 0, "<< /Filter /Standard /V 2 /R 2 /Length 128 /P -4 /O <" + Hex(o) + "> /U <" + Hex(u) + "> >>"}},
      "/Encrypt 5 0 R /ID [<" + Hex(id) + "> <" + Hex(id) + ">]");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  return std::fclose(f) == 0;
}

// Every object gets its own one-entry subsection "num 1", so the numbers may have gaps and the
// generations are kept. /Size is one above the highest number: objects 1, 2 and 5 give /Size 6.
// /Root names objects.front(), so the list must not be empty.
std::string BuildNumberedPdf(const std::vector<NumberedObject>& objects, const std::string& trailer_extra) {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::string table = "xref\n0 1\n0000000000 65535 f \n";
  unsigned size = 1;
  for (const auto& o : objects) {
    char entry[64];
    // The offset is taken before the object is appended, so it points at "num gen obj".
    std::snprintf(entry, sizeof entry, "%u 1\n%010zu %05u n \n", o.num, out.size(), o.gen);
    table += entry;
    out += std::to_string(o.num) + " " + std::to_string(o.gen) + " obj\n" + o.body + "\nendobj\n";
    if (o.num + 1 > size) size = o.num + 1;
  }
  const std::size_t xref = out.size();
  out += table + "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(objects.front().num) + " " +
         std::to_string(objects.front().gen) + " R " + trailer_extra + " >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

std::vector<ReaderFixture> MakeReaderFixtures(const TempDir& dir) {
  std::vector<ReaderFixture> fixtures;
  for (const char* path : kDebianPdfs)
    if (FileExists(path)) fixtures.push_back({path, path});
  const struct {
    const char* name;
    int level;
    bool object_streams;
    bool encrypted;
  } kDocforge[] = {{"docforge-1.3", 0, false, false},
                   {"docforge-1.4", 1, false, false},
                   {"docforge-1.5-objstm", 2, true, false},
                   {"docforge-1.4-rc4", 1, false, true},
                   {"docforge-1.5-objstm-rc4", 2, true, true}};
  for (const auto& d : kDocforge) {
    const std::string path = dir.file(std::string(d.name) + ".pdf");
    if (WriteDocforgeFile(path, d.level, d.object_streams, d.encrypted, 3)) fixtures.push_back({d.name, path});
  }
  // Without a base file no variant can be built, so an empty list is returned.
  if (fixtures.empty()) return fixtures;
  // The base is the first Debian file found, or else docforge-1.3.
  const std::string base = fixtures.front().path;
  const struct {
    const char* name;
    std::vector<std::string> args;
  } kVariants[] = {
      {"objstm", {"--object-streams=generate"}},
      {"qdf", {"--qdf"}},
      {"linearized", {"--linearize"}},
      {"rotated", {"--rotate=+90:1-3", "--rotate=180:4"}},
      {"rc4-40", {"--allow-weak-crypto", "--encrypt", "", "owner", "40", "--"}},
      {"rc4-128", {"--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--"}},
  };
  for (const auto& v : kVariants) {
    const std::string out = dir.file(std::string(v.name) + ".pdf");
    std::vector<std::string> args = v.args;
    args.insert(args.begin(), base);
    args.push_back(out);
    if (Qpdf(args)) fixtures.push_back({v.name, out});
  }
  if (WriteOwnerOnlyFile(dir.file("owner-only.pdf"))) fixtures.push_back({"owner-only", dir.file("owner-only.pdf")});
  // A small incremental update: a page's MediaBox changed in an appended section.
  const std::string updated = dir.file("incremental.pdf");
  // The base is rewritten without object streams so that page 1's object can be found and shown. A
  // new version of that object is then appended with its own one-entry table, /Prev pointing at
  // the old table and /Size and /Root copied from the old trailer.
  if (Qpdf({fixtures.front().path, "--object-streams=disable", dir.file("plain.pdf")})) {
    std::string text = ReadFileBytes(dir.file("plain.pdf"));
    const auto r = RunCommand({"qpdf", "--show-pages", dir.file("plain.pdf")});
    unsigned page_obj = 0;
    // page_obj stays 0 if the listing does not start with "page 1: N 0 R", and the check below
    // then skips the update.
    std::sscanf(r.out.c_str(), "page 1: %u 0 R", &page_obj);
    const auto obj = RunCommand({"qpdf", "--show-object=" + std::to_string(page_obj), dir.file("plain.pdf")});
    std::size_t size = 0;
    const auto sz = RunCommand({"qpdf", "--show-object=trailer", dir.file("plain.pdf")});
    std::sscanf(sz.out.c_str() + sz.out.find("/Size") + 5, "%zu", &size);
    std::size_t prev = text.rfind("startxref");
    std::size_t prev_offset = 0;
    // The offset 9 skips the word "startxref" and reads the offset of the previous table.
    std::sscanf(text.c_str() + prev + 9, "%zu", &prev_offset);
    std::string body = obj.out;
    const auto media = body.find("/MediaBox");
    if (page_obj && media != std::string::npos && size) {
      // Puts a 500 by 600 MediaBox in front of the old key and renames that key to /OldMediaBox,
      // so the old value stays but no longer counts.
      body.replace(media, 9, "/MediaBox [ 0 0 500 600 ] /OldMediaBox");
      const std::size_t at = text.size();
      text += std::to_string(page_obj) + " 0 obj\n" + body + "\nendobj\n";
      const std::size_t xref = text.size();
      char entry[32];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
      // The slice ends just after the first " R", keeping "/Root num gen R".
      const auto trailer_root = sz.out.substr(sz.out.find("/Root"));
      text += "xref\n" + std::to_string(page_obj) + " 1\n" + entry + "trailer\n<< /Size " + std::to_string(size) +
              " /Prev " + std::to_string(prev_offset) + " " + trailer_root.substr(0, trailer_root.find(" R") + 2) +
              " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
      if (std::FILE* f = std::fopen(updated.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        fixtures.push_back({"incremental", updated});
      }
    }
  }
  return fixtures;
}

// Compresses at zlib level 9 into a buffer of compressBound size, then shrinks it to the length
// compress2 reports.
std::string Deflate(const std::string& in) {
  uLongf size = compressBound(uLong(in.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()), 9);
  out.resize(size);
  return out;
}

std::string RunLengthEncoded(const std::string& in) {
  // Three or more equal bytes make a repeat run, anything else literal runs; each run
  // holds at most 128 bytes.
  std::string out;
  std::size_t literal = std::string::npos;  // where the open literal run begins
  auto close_literal = [&](std::size_t end) {
    // A literal run longer than 128 bytes is split into chunks. Each chunk is written as its
    // length minus 1, followed by the bytes.
    for (; literal != std::string::npos && literal < end; literal += 128) {
      const std::size_t n = std::min<std::size_t>(128, end - literal);
      out += char(n - 1);
      out.append(in, literal, n);
    }
    literal = std::string::npos;
  };
  for (std::size_t i = 0; i < in.size();) {
    std::size_t same = 1;
    while (i + same < in.size() && same < 128 && in[i + same] == in[i]) ++same;
    if (same >= 3) {
      close_literal(i);
      out += char(257 - same);
      out += in[i];
    } else if (literal == std::string::npos) {
      literal = i;
    }
    // A pair of equal bytes stays in the literal run, because it advances one byte at a time.
    // "aaab" encodes as FE 61 00 62 80.
    i += same >= 3 ? same : 1;
  }
  close_literal(in.size());
  // The 0x80 byte is appended once, after all the runs.
  return out + '\x80';
}

}  // namespace pptest
