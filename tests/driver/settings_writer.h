// Writes job settings files for tests: the current layout (slots with text references
// into a tail of characters) and the older sequential one, little-endian.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace drivertest {

class CurrentSettingsWriter {
 public:
  CurrentSettingsWriter();
  void Int(size_t slot_offset, int32_t value);
  // A text reference {length, offset} at the slot; the characters go to the tail.
  void Text(size_t slot_offset, const std::u16string& text);
  // A reference with a length and offset as given (for damaged files).
  void RawReference(size_t slot_offset, uint32_t length, uint32_t offset);
  void FontNames(const std::vector<std::u16string>& names);
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> slots_;
  std::vector<uint8_t> tail_;
};

class OlderSettingsWriter {
 public:
  void Int(int32_t value);
  void Byte(uint8_t value);
  void Text(const std::u16string& text);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A complete older-layout file with the given resolution and title.
std::vector<uint8_t> OlderSettingsFile(int32_t resolution, const std::u16string& title);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace drivertest
