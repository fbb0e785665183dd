/*
 * Builds byte images of the driver's job settings files in memory. CurrentSettingsWriter keeps a
 * zero-filled slot table of 0x1C4 bytes, with 0x20000 written at offset 0, plus a separate tail.
 * Int writes a little-endian value at a slot offset. Text and FontNames write references into the
 * table and append their UTF-16LE characters to the tail. Bytes joins the table and the tail.
 * OlderSettingsWriter instead appends each field in turn with no offsets, and WriteFile stores
 * either image unchanged.
 */
#include "settings_writer.h"

#include <fstream>

namespace drivertest {

namespace {
// Text offsets count from the start of the file, so the first tail character always sits at 0x1C4,
// just past this table.
constexpr size_t kSlotTableSize = 0x1C4;

// Grows the buffer with zeros when the write runs past its end, then stores the low byte first;
// 0x20000 at offset 0 becomes 00 00 02 00.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  if (out.size() < at + 4) out.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void append32(std::vector<uint8_t>& out, uint32_t v) { put32(out, out.size(), v); }
void append16(std::vector<uint8_t>& out, const std::u16string& s) {
  for (char16_t c : s) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
}
}  // namespace

CurrentSettingsWriter::CurrentSettingsWriter() : slots_(kSlotTableSize, 0) {
  put32(slots_, 0, 0x20000);
}

void CurrentSettingsWriter::Int(size_t slot, int32_t value) { put32(slots_, slot, uint32_t(value)); }

void CurrentSettingsWriter::Text(size_t slot, const std::u16string& text) {
  // The offset is taken before the characters are appended, so it points at the first one. The
  // length counts UTF-16 units, not bytes. A first Text of "Sales" gives {5, 0x1C4}, and the next
  // text starts at 0x1C4 + 10.
  RawReference(slot, uint32_t(text.size()), uint32_t(kSlotTableSize + tail_.size()));
  append16(tail_, text);
}

void CurrentSettingsWriter::RawReference(size_t slot, uint32_t length, uint32_t offset) {
  put32(slots_, slot, length);
  put32(slots_, slot + 4, offset);
}

// Writes the count at 0x118 and the file offset of the first entry at 0x11C. Each entry in the
// tail is its own 32-bit length followed by its characters.
void CurrentSettingsWriter::FontNames(const std::vector<std::u16string>& names) {
  Int(0x118, int32_t(names.size()));
  Int(0x11C, int32_t(kSlotTableSize + tail_.size()));
  for (const auto& n : names) {
    append32(tail_, uint32_t(n.size()));
    append16(tail_, n);
  }
}

std::vector<uint8_t> CurrentSettingsWriter::Bytes() const {
  std::vector<uint8_t> out = slots_;
  out.insert(out.end(), tail_.begin(), tail_.end());
  return out;
}

void OlderSettingsWriter::Int(int32_t value) { append32(bytes_, uint32_t(value)); }
void OlderSettingsWriter::Byte(uint8_t value) { bytes_.push_back(value); }
void OlderSettingsWriter::Text(const std::u16string& text) {
  append32(bytes_, uint32_t(text.size()));
  append16(bytes_, text);
}

// The older layout has no offsets or tags, so its reader must take every field in this exact
// order. A one-byte field and a four-byte field are not interchangeable here.
std::vector<uint8_t> OlderSettingsFile(int32_t resolution, const std::u16string& title) {
  OlderSettingsWriter w;
  w.Int(resolution);
  w.Byte(3);      // colour method
  w.Int(4);       // colour quality
  w.Byte(1);      // compress
  w.Int(1);       // PDF 1.4
  w.Text(title);
  w.Text(u"Subject");
  w.Text(u"");
  w.Text(u"Author");
  w.Text(u"210");
  w.Text(u"297");
  w.Byte(1);      // header on
  w.Byte(2);      // header text on: 2 is not 1, so false
  w.Text(u"");    // header text: null
  w.Byte(0);
  w.Text(u"");
  w.Text(u"user");
  w.Text(u"owner");
  w.Byte(0);
  for (int i = 0; i < 8; ++i) w.Int(i);
  w.Byte(1);      // embed all
  w.Byte(1);      // embed flag A
  w.Int(2);
  w.Text(u"Arial");
  w.Text(u"A font name longer than thirty-one characters");
  w.Byte(1);      // open when done
  w.Byte(0);
  w.Byte(1);      // file watermark
  w.Text(u"C:\\mark.bmp");
  w.Int(50);
  w.Byte(0);
  w.Text(u"DRAFT");
  w.Text(u"Arial");
  w.Int(36);
  w.Int(0x0000FF);
  w.Byte(1);
  w.Byte(0);
  w.Int(0);
  w.Int(0);
  w.Int(0);
  w.Text(u"");
  w.Byte(0);
  w.Int(0);
  w.Byte(0);
  w.Int(0);
  return w.Bytes();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace drivertest
