// CFS_Type1::GetType1EmbInfo: the font program restricted to the glyphs of one code
// group, handed out in .pfb segment form with the three segment lengths.
#include <cstring>

#include "fontwell/type1_char_code_map.h"
#include "programs/tables/standard_tables.h"
#include "programs/type1/type1_font.h"
#include "programs/type1/type1_program.h"
#include "programs/type1/type1_subset.h"

namespace zuf {

namespace {

constexpr char kEmbInfo[] = "CFS_Type1::GetType1EmbInfo";

void PutSegmentHeader(std::vector<uint8_t>& out, uint8_t type, std::size_t length) {
  out.push_back(0x80);
  out.push_back(type);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(length >> shift));
}

}  // namespace

int CFS_Type1::GetType1EmbInfo(uint8_t group, const uint8_t* codes, int count, FS_CMemBlock* out,
                               int* length1, int* length2, int* length3) {
  if (!out || count < 0 || (count > 0 && !codes)) return SetError(kEmbInfo, 19, 4);
  bool pfb = ProgramFileExists(pfbPath_);
  if (!pfb && !ProgramFileExists(pfaPath_)) return SetError(kEmbInfo, 19, 4);
  std::vector<uint8_t> file;
  Type1Program program;
  if (ReadProgramFile(pfb ? pfbPath_ : pfaPath_, file, kMaxProgramFile) != 0 ||
      SplitProgram(file, program) != 0)
    return SetError(kEmbInfo, 70, FS_ERR_READ);

  // The glyph names behind the requested codes.
  std::vector<std::string> names;
  if (mapByCode_) {
    for (int i = 0; i < count; ++i)
      if (const ProgramGlyph* g = ProgramGlyphByCode(codes[i])) names.push_back(g->name);
  } else {
    MAPINFO* map = nullptr;
    if (charCodeMap_ && charCodeMap_->FS_SetGroupNumber(group)) charCodeMap_->FS_GetCharMap(&map);
    for (int i = 0; i < count; ++i) {
      const char* name = nullptr;
      for (int32_t k = 0; map && k < map->count; ++k)
        if (map->codes[k] == codes[i]) name = map->names[k];
      if (!name && group == 0) name = StandardEncodingName(codes[i]);
      if (name) names.emplace_back(name);
    }
  }

  std::vector<uint8_t> plain = std::move(program.private_);
  DecryptType1(plain.data(), plain.size(), kEexecKey);
  std::vector<uint8_t> subset;
  std::set<std::string> kept;
  if (SubsetCharStrings(plain, names, subset, nullptr, &kept) != 0) return SetError(kEmbInfo, 72, FS_ERR_READ);
  program.clear = SubsetClearText(program.clear, kept);
  std::vector<uint8_t> encrypted;
  EncryptType1(subset.data(), subset.size(), kEexecKey, encrypted);

  std::vector<uint8_t> bytes;
  PutSegmentHeader(bytes, 1, program.clear.size());
  bytes.insert(bytes.end(), program.clear.begin(), program.clear.end());
  PutSegmentHeader(bytes, 2, encrypted.size());
  bytes.insert(bytes.end(), encrypted.begin(), encrypted.end());
  PutSegmentHeader(bytes, 1, program.trailer.size());
  bytes.insert(bytes.end(), program.trailer.begin(), program.trailer.end());
  bytes.push_back(0x80);
  bytes.push_back(0x03);
  if (AppendBlock(out, bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) return FS_ERR_READ;
  if (length1) *length1 = static_cast<int>(program.clear.size());
  if (length2) *length2 = static_cast<int>(encrypted.size());
  if (length3) *length3 = static_cast<int>(program.trailer.size());
  return 0;
}

}  // namespace zuf
