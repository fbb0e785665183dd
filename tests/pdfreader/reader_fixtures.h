// Source PDFs for the reader tests: the Debian documentation PDFs, files docforge
// writes, and variants qpdf derives from them.
#pragma once

#include <string>
#include <vector>

#include "temp_dir.h"

namespace pptest {

struct ReaderFixture {
  std::string name;
  std::string path;
};

// Every fixture, made inside `dir`; the Debian PDFs are read in place.
std::vector<ReaderFixture> MakeReaderFixtures(const TempDir& dir);

// A document written through docforge: `level` 0/1/2 for PDF 1.3/1.4/1.5, object
// streams, encryption with an empty user password. `pages` pages with a few shapes.
bool WriteDocforgeFile(const std::string& path, int level, bool object_streams, bool encrypted, int pages);

// Writes `bytes` to `name` inside `dir`; the file's path.
std::string WriteFileBytes(const TempDir& dir, const std::string& name, const std::string& bytes);

// A PDF assembled from object bodies: object i + 1 is objects[i]; a classic table and
// a trailer with /Root 1 0 R and `trailer_extra`.
std::string BuildPdf(const std::vector<std::string>& objects, const std::string& trailer_extra = "");

// A one-page RC4 128-bit file whose user password is "user" and whose owner password is
// empty, so it opens only through the owner path.
bool WriteOwnerOnlyFile(const std::string& path);

// A one-page revision 2 file (RC4, /V 2, /Length 128) with an empty user password whose
// key is `key_bytes` long: 5 as the standard's rule for revision 2 says, 16 as /Length says.
bool WriteRevision2File(const std::string& path, int key_bytes);

struct NumberedObject {
  unsigned num;
  unsigned gen;
  std::string body;
};
// The same with explicit numbers and generations; /Root is the first object.
std::string BuildNumberedPdf(const std::vector<NumberedObject>& objects, const std::string& trailer_extra = "");

// `in` compressed with zlib at level 9, as a /FlateDecode stream holds it.
std::string Deflate(const std::string& in);
// `in` run-length encoded with its end marker, as a /RunLengthDecode stream holds it.
std::string RunLengthEncoded(const std::string& in);

}  // namespace pptest
