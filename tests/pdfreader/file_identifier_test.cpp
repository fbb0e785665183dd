// RC4 sources whose first file identifier is not 16 bytes long, or missing: the reader
// opens them with the empty user password as qpdf does and reads the same content.
#include <gtest/gtest.h>

#include <string>

#include "foliant_page.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

using pptest::RunCommand;

constexpr char kContent[] = "0 0 1 rg 10 10 100 100 re f";

// argv: output path, identifier length (-1: no /ID at all). Files with an identifier are
// written by qpdf through pikepdf, which keeps the first identifier it is given; qpdf
// cannot write an encrypted file without one, so that file is assembled here with the
// standard handler's algorithm (revision 3, 128 bits, empty user password).
constexpr char kWriter[] = R"PY(
import hashlib, struct, sys, pikepdf
path, n = sys.argv[1], int(sys.argv[2])
content = sys.argv[3].encode()
if n >= 0:
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    pdf.pages[0].Contents = pdf.make_stream(content)
    ident = bytes((7 * i + 3) & 0xFF for i in range(n))
    pdf.trailer.ID = pikepdf.Array([pikepdf.String(ident), pikepdf.String(ident)])
    pdf.save(path, encryption=pikepdf.Encryption(owner="owner", user="", R=3, aes=False, metadata=False),
             object_stream_mode=pikepdf.ObjectStreamMode.disable)
    sys.exit(0)
pad = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")
def rc4(key, data):
    s = list(range(256)); j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256; s[i], s[j] = s[j], s[i]
    out = bytearray(); i = j = 0
    for b in data:
        i = (i + 1) % 256; j = (j + s[i]) % 256; s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) % 256])
    return bytes(out)
md5 = lambda b: hashlib.md5(b).digest()
okey = md5(pad)
for _ in range(50): okey = md5(okey)
o = pad
for i in range(20): o = rc4(bytes(c ^ i for c in okey), o)
p = -4
key = md5(pad + o + struct.pack("<i", p))
for _ in range(50): key = md5(key)
u = md5(pad)
for i in range(20): u = rc4(bytes(c ^ i for c in key), u)
u += bytes(16)
obj_key = md5(key + bytes([4, 0, 0, 0, 0]))
data = rc4(obj_key, content)
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream",
        b"<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <" + o.hex().encode() + b"> /U <" + u.hex().encode() + b"> >>"]
out = b"%PDF-1.4\n"
offsets = []
for i, body in enumerate(objs):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for off in offsets: out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R /Encrypt 5 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(path, "wb").write(out)
)PY";

TEST(FileIdentifierTest, Rc4KeyHashesTheWholeFirstIdentifier) {
  pptest::TempDir dir;
  for (int length : {-1, 8, 16, 36}) {
    SCOPED_TRACE(length);
    const std::string path = dir.file("id" + std::to_string(length) + ".pdf");
    const auto made = RunCommand({"/usr/bin/python3", "-c", kWriter, path, std::to_string(length), kContent});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    if (length >= 0) pptest::ExpectValidPdf(path);
    // qpdf decrypts the content with the empty password: the file is what it claims.
    const auto qpdf = RunCommand({"/usr/bin/python3", "-c",
                                  "import pikepdf, sys\np = pikepdf.open(sys.argv[1])\n"
                                  "sys.stdout.write(p.pages[0].Contents.read_bytes().decode())",
                                  path});
    ASSERT_EQ(qpdf.out, kContent) << qpdf.err;
    const std::string npages = RunCommand({"qpdf", "--show-npages", path}).out;

    FOLIANT::CFoliantPage reader(path.c_str());
    ASSERT_EQ(reader.init(), 0);
    EXPECT_EQ(std::to_string(reader.getPageCount()) + "\n", npages);
    FOLIANT::PASSWORD_TYPE type{};
    int p = 0;
    EXPECT_EQ(reader.getSecurity(type, p), 0);
    EXPECT_EQ(type, FOLIANT::USER_PASSWORD);
    ASSERT_EQ(reader.setPageNo(1), 0);
    const std::string* contents = nullptr;
    ASSERT_EQ(reader.getPageContents(&contents), 0);
    EXPECT_EQ(*contents, std::string(kContent) + "\r");
  }
}

}  // namespace
