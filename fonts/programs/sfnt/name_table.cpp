// The Windows names of the name table and the language bits of their records.
#include <algorithm>

#include "programs/sfnt/sfnt_tables.h"

namespace zuf {

namespace {

// Pairs a Windows language id with its bit in NameRecords::languageMask.
struct LanguageBitEntry {
  uint16_t id;
  uint8_t bit;
};

// Windows language ids and their bit in the language mask; regional variants share
// the bit of their language.
constexpr LanguageBitEntry kLanguageBits[] = {
    {0x0401, 0},  {0x0403, 1},  {0x0404, 2},  {0x0406, 3},  {0x0407, 4},  {0x0408, 5},
    {0x0409, 6},  {0x040A, 7},  {0x040B, 8},  {0x040C, 9},  {0x040D, 10}, {0x040F, 11},
    {0x0410, 12}, {0x0411, 13}, {0x0412, 14}, {0x0413, 15}, {0x0414, 16}, {0x0415, 17},
    {0x0416, 18}, {0x0418, 19}, {0x0419, 20}, {0x041D, 21}, {0x041E, 22}, {0x041F, 23},
    {0x0422, 24}, {0x042D, 25}, {0x0804, 26}, {0x0807, 4},  {0x0809, 6},  {0x080A, 7},
    {0x080C, 9},  {0x0810, 12}, {0x0813, 15}, {0x0814, 16}, {0x0816, 18}, {0x0C07, 4},
    {0x0C09, 6},  {0x0C0A, 7},  {0x0C0C, 9},  {0x1007, 4},  {0x1009, 6},  {0x100C, 9},
    {0x1407, 4},  {0x1409, 6},  {0x140C, 9},  {0x1809, 6},
};

// Only records in this language fill family, typographicFamily and fullName.
constexpr uint16_t kEnglishUS = 0x0409;

}  // namespace

// A linear scan that returns the first match. Regional variants map to their language's bit, so
// 0x0809 gives 6 like 0x0409; an unlisted id gives -1.
int LanguageBit(uint16_t languageId) {
  for (const LanguageBitEntry& e : kLanguageBits)
    if (e.id == languageId) return e.bit;
  return -1;
}

// The header's format is skipped. Count records of six 16-bit fields follow, and a count of 0
// returns an empty vector. stringOffset is relative to the table's start.
std::vector<NameRecord> ReadNameRecords(CFS_FontFile& f, const TableEntry& table, uint16_t& stringOffset) {
  f.Seek(table.offset);
  f.ReadU16();  // format
  uint16_t count = f.ReadU16();
  stringOffset = f.ReadU16();
  std::vector<NameRecord> records(count);
  for (NameRecord& r : records) {
    r.platform = f.ReadU16();
    r.encoding = f.ReadU16();
    r.language = f.ReadU16();
    r.nameId = f.ReadU16();
    r.length = f.ReadU16();
    r.offset = f.ReadU16();
  }
  return records;
}

bool ReadNameBytes(CFS_FontFile& f, const TableEntry& table, uint16_t stringOffset, const NameRecord& r,
                   std::vector<uint8_t>& bytes) {
  // A string outside the table is passed over rather than read from elsewhere.
  uint64_t start = uint64_t(stringOffset) + r.offset;
  // The sum is 64-bit so it cannot wrap. For example, stringOffset 100, offset 40 and length 20
  // end at 160, which needs a table.length of at least 160.
  if (start + r.length > table.length) return false;
  bytes.resize(r.length);
  f.Seek(int64_t(table.offset) + int64_t(start));
  f.ReadBytes(bytes.data(), 1, bytes.size());
  return true;
}

void ReadNameTable(CFS_FontFile& f, const TableEntry& table, NameRecords& names) {
  uint16_t stringOffset = 0;
  std::vector<NameRecord> records = ReadNameRecords(f, table, stringOffset);
  bool postScriptTaken = false;
  for (const NameRecord& r : records) {
    // The symbol flag and the language mask come from every (3,0) or (3,1) record, even one whose
    // name id is skipped or whose string lies outside the table.
    if (r.platform != 3 || (r.encoding != 0 && r.encoding != 1)) continue;
    if (r.encoding == 0) names.symbol = true;
    if (int bit = LanguageBit(r.language); bit >= 0) names.languageMask |= 1u << bit;
    if (r.nameId != 1 && r.nameId != 4 && r.nameId != 6 && r.nameId != 16) continue;
    std::vector<uint8_t> bytes;
    if (!ReadNameBytes(f, table, stringOffset, r, bytes)) continue;
    std::u16string text;
    // Byte pairs decode as big-endian UTF-16 units; an odd trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
    bool english = r.language == kEnglishUS;
    // Later records with the same name id overwrite earlier ones, and non-English family names go
    // to localFamily.
    if (r.nameId == 16) {
      if (english) names.typographicFamily = text;
    } else if (r.nameId == 1) {
      (english ? names.family : names.localFamily) = text;
    } else if (r.nameId == 4) {
      if (english) names.fullName = text;
    } else if (english ? !postScriptTaken : (!postScriptTaken || names.postScriptName.empty())) {
      names.postScriptName = text;
      postScriptTaken = true;
    }
  }
}

}  // namespace zuf
