// The folder of small image files that make_fixtures.py writes once per test program.
#pragma once

#include <memory>
#include <string>

#include "process.h"
#include "temp_dir.h"

namespace imagetest {

inline const std::string& FixtureDir() {
  static std::unique_ptr<pptest::TempDir> dir = [] {
    auto made = std::make_unique<pptest::TempDir>();
    pptest::RunCommand({"/usr/bin/python3",
                        pptest::SourcePath("tests/platform/imagewell/make_fixtures.py"), made->path()});
    return made;
  }();
  return dir->path();
}

inline std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

}  // namespace imagetest
