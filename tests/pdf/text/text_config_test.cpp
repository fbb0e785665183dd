// A font configuration file that is not XML: selecting a font fails with docforge's code
// for an invalid configuration file and its message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

class NotXmlConfig : public testing::Environment {
 public:
  void SetUp() override {
    std::string config = dir_.file("font-config.xml");
    std::ofstream(config) << "font-folder = /usr/share/fonts\n";
    setenv("ZU_FONT_CONFIGFILE", config.c_str(), 1);
  }

 private:
  pptest::TempDir dir_;
};

const testing::Environment* const kConfig = testing::AddGlobalTestEnvironment(new NotXmlConfig);

TEST(FontConfiguration, FileThatIsNotXmlGivesTheInvalidConfigurationCode) {
  TextDocumentFile doc(1);
  FontRequest r = Request(u"DejaVu Sans", 12);
  EXPECT_EQ(pl_SetFont(doc.h, &r), 1021);
  const char16_t* message = pl_GetErrorMessage(doc.h);
  ASSERT_NE(message, nullptr);
  EXPECT_NE(std::u16string_view(message).find(u"Invalid Font Configuration File"), std::u16string_view::npos);
}

}  // namespace
}  // namespace docforge::test
