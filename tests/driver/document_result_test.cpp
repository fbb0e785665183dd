// The driver's record of its last document: the path it names is one that leads to the
// very file the PDF library wrote, never another file renamed over it as it took its name.
#include "document_result.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "driver_exports.h"
#include "temp_dir.h"

using namespace printbridge;

namespace {

struct Identity {
  uint64_t device = 0, inode = 0;
};

Identity IdentityOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

TEST(DocumentResult, PathIsNamedOnlyWhileItLeadsToTheFileWritten) {
  const pptest::TempDir dir;
  const std::string path = dir.file("out.pdf"), written = dir.file(".out.pdf.Ab12Cd.part"),
                    draft = dir.file("draft.pdf");
  struct Case {
    const char* name;
    bool draft_renamed_over;  // the user's older file renamed over the new PDF as it took its name
    bool known;               // the PDF library said which file it placed
    bool named;
  } cases[] = {
      {"the file written at its name", false, true, true},
      {"an older file of the user's renamed over it", true, true, false},
      {"no file known", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(written) << "the new PDF";
    std::ofstream(draft) << "an older draft";
    RecordDocumentOpening(path);
    RecordDocumentOpened();
    RecordDocumentClosing();
    const Identity made = IdentityOf(written);
    ASSERT_EQ(std::rename(written.c_str(), path.c_str()), 0);
    if (c.draft_renamed_over) ASSERT_EQ(std::rename(draft.c_str(), path.c_str()), 0);
    RecordDocumentPlaced(path, c.known, made.device, made.inode);
    char named[4096] = {};
    EXPECT_EQ(PbGetDocumentResult(named, sizeof named, nullptr, 0), int(kDocumentPlaced));
    EXPECT_EQ(std::string(named), c.named ? path : "");
    Identity placed;
    EXPECT_EQ(PbGetPlacedDocument(&placed.device, &placed.inode), c.known ? 1 : 0);
    if (c.known) EXPECT_EQ(placed.inode, made.inode);
  }
}

}  // namespace
