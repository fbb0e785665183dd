/*
 * Opens TrueType faces the way the font database does and reads reference facts from
 * font_oracle.py. LoadFace allocates tables, opens the file, sets the face offset, fills info
 * through GetFontInfo and closes the file, returning the closed object with its result code.
 * RunOracle runs the script, optionally for one face index, and splits each stdout line at its
 * first space into a multimap entry.
 */
#include "font_fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

#include "process.h"
#include "temp_dir.h"

namespace fonttest {

LoadedFace LoadFace(const std::string& path, uint32_t faceOffset) {
  LoadedFace face;
  face.font = std::make_unique<zuf::CFS_Truetype>();
  face.font->AllocTables();
  face.font->OpenFontFile(path.c_str());
  face.font->SetFaceOffset(faceOffset);
  face.info.fontType = zuf::FS_RECORD_TRUETYPE;
  face.result = face.font->GetFontInfo(&face.info);
  face.font->CloseFontFile();
  return face;
}

OracleFacts RunOracle(const std::string& path, int faceIndex) {
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   pptest::SourcePath("tests/fonts/programs/font_oracle.py"), path};
  if (faceIndex >= 0) argv.push_back(std::to_string(faceIndex));
  pptest::CommandResult r = pptest::RunCommand(argv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  OracleFacts facts;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t space = line.find(' ');
    // Lines without a space carry no value and are skipped.
    if (space == std::string::npos) continue;
    facts.emplace(line.substr(0, space), line.substr(space + 1));
  }
  return facts;
}

std::string OracleValue(const OracleFacts& facts, const std::string& key) {
  auto it = facts.find(key);
  // With repeated keys, find gives one of the entries; a missing key gives "".
  return it == facts.end() ? std::string() : it->second;
}

std::string Utf8(const zuf::CFS_DualString& s) {
  const char* n = s.GetNarrow();
  // A null narrow form becomes "" so the result can be compared directly.
  return n ? n : "";
}

}  // namespace fonttest
