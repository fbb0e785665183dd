// Decodes LZW data written by independent encoders (libtiff through Pillow for the PDF
// flavour, giflib and Pillow for GIF) and compares with the pixels they encoded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lzwkit.h"
#include "process.h"
#include "temp_dir.h"

namespace {

// One encoded image: kind picks the decoder in Decode, and any value other than "pdf" goes to the
// GIF decoder. streams holds the encoded pieces in order, raw holds the bytes they must decode to
// together, and only the GIF decoder uses min_code_size.
struct Sample {
  std::string kind;  // "pdf" or "gif"
  std::string name;
  std::vector<std::string> streams;
  std::string raw;
  int min_code_size = 8;
};

class LzwOracle : public testing::Test {
 protected:
  // Runs the sample script once for the whole suite. The script writes files into the temporary
  // folder and prints one line per sample: kind, name, stream count and minimum code size. These
  // fields are read split on whitespace, so a name cannot contain a space. If the script fails,
  // the assertion returns early and samples_ stays empty.
  static void SetUpTestSuite() {
    dir_ = new pptest::TempDir;
    samples_ = new std::vector<Sample>;
    const auto run = pptest::RunCommand({"/usr/bin/python3",
                                         pptest::SourcePath("tests/platform/lzwkit/lzw_samples.py"),
                                         dir_->path()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::istringstream lines(run.out);
    Sample s;
    int streams = 0;
    while (lines >> s.kind >> s.name >> streams >> s.min_code_size) {
      // s is reused for every line, so its streams are cleared before name.0.lzw, name.1.lzw and
      // so on are read.
      s.streams.clear();
      for (int i = 0; i < streams; ++i)
        s.streams.push_back(
            pptest::ReadFileBytes(dir_->file(s.name + "." + std::to_string(i) + ".lzw")));
      s.raw = pptest::ReadFileBytes(dir_->file(s.name + ".raw"));
      samples_->push_back(s);
    }
  }
  static void TearDownTestSuite() {
    delete samples_;
    delete dir_;
  }

  static int Decode(const Sample& s, const std::string& in, std::string& out) {
    return s.kind == "pdf" ? DecodePdfData(&in, &out) : DecodeGifData(&in, &out, s.min_code_size);
  }

  static pptest::TempDir* dir_;
  static std::vector<Sample>* samples_;
};

pptest::TempDir* LzwOracle::dir_ = nullptr;
std::vector<Sample>* LzwOracle::samples_ = nullptr;

TEST_F(LzwOracle, DecodesWhatIndependentEncodersWrote) {
  ASSERT_EQ(samples_->size(), 11u);
  for (const Sample& s : *samples_) {
    SCOPED_TRACE(s.name);
    std::string decoded;
    for (const std::string& stream : s.streams) {
      // Seeded with text so the test also shows that the decoder replaces what out held instead of
      // appending to it.
      std::string out = "left over";
      EXPECT_EQ(Decode(s, stream, out), LZWKIT_OK) << "the stream ends with its end code";
      decoded += out;
    }
    // Sizes are compared first so a mismatch reports two numbers; EXPECT_TRUE on the contents
    // keeps large binary data out of the failure message.
    EXPECT_EQ(decoded.size(), s.raw.size());
    EXPECT_TRUE(decoded == s.raw);
  }
}

TEST_F(LzwOracle, DecodesInPlaceWhenInputAndOutputAreOneString) {
  ASSERT_FALSE(samples_->empty());
  const Sample& s = samples_->front();
  // Relies on the script printing this sample first.
  ASSERT_EQ(s.name, "tiff_noise");
  std::string data = s.streams.front();
  EXPECT_EQ(Decode(s, data, data), LZWKIT_OK);
  EXPECT_TRUE(data == s.raw);
}

TEST_F(LzwOracle, TruncatedStreamYieldsAPrefixOfTheData) {
  for (const Sample& s : *samples_) {
    SCOPED_TRACE(s.name);
    const std::string& stream = s.streams.front();
    // Cuts at one byte, a third, a half and all but the last byte; each cut must report a missing
    // end code and still yield bytes that begin the raw data.
    for (size_t keep : {size_t{1}, stream.size() / 3, stream.size() / 2, stream.size() - 1}) {
      const std::string cut = stream.substr(0, keep);
      std::string out;
      EXPECT_EQ(Decode(s, cut, out), LZWKIT_NO_END_CODE) << keep;
      EXPECT_LE(out.size(), s.raw.size());
      EXPECT_TRUE(s.raw.compare(0, out.size(), out) == 0) << keep;
    }
  }
}

// The page reader binds both exports by name from the product folder.
TEST(LzwKitLibrary, ExportsBothDecodersByName) {
  void* lib =
      dlopen((std::string(PP_PRODUCT_DIR) + "/liblzwkit.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto pdf = reinterpret_cast<LzwKitDecodePdfFn>(dlsym(lib, "DecodePdfData"));
  auto gif = reinterpret_cast<LzwKitDecodeGifFn>(dlsym(lib, "DecodeGifData"));
  ASSERT_NE(pdf, nullptr);
  ASSERT_NE(gif, nullptr);
  // The worked example of the PDF standard's LZWDecode filter.
  const std::string in("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9);
  std::string out;
  EXPECT_EQ(pdf(&in, &out), LZWKIT_OK);
  EXPECT_EQ(out, "-----A---B");
  dlclose(lib);
}

}  // namespace
