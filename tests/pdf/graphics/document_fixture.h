// A document opened through the pl_* interface at a given PDF version, on a 100 x 100
// page size, finished when the fixture goes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "docforge.h"

namespace docforge::test {

struct Document {
  Document(const std::string& path, int32_t level) {
    EXPECT_EQ(pl_Initial(&h, nullptr), 0);
    EXPECT_EQ(pl_SetPdfVersion(h, level), 0);
    EXPECT_EQ(pl_OpenPdf(h, path.c_str(), 0, 100, 100), 0);
  }
  ~Document() { pl_Finish(&h); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  PL_HANDLE h = nullptr;
};

}  // namespace docforge::test
