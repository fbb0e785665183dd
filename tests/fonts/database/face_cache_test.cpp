/*
 * Tests the face cache on two levels. The first is the byte format written by
 * EncodeFaceCacheFolder and checked by DecodeFaceCacheFolder. The second is CFS_FontDatabase
 * scanning a font folder with a CFS_FaceCache. CacheFixture runs Build repeatedly: it scans, saves
 * the cache, then edits, damages, replaces or misplaces the cache file. Each test requires that
 * the faces found equal those from a scan without a cache, and that a readable cache is left where
 * one may be written. The last test covers how the cache location is chosen from environment
 * variables.
 */
#include "database/face_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "database/font_database.h"
#include "temp_dir.h"
#include "unit_helpers.h"
#include "winfonts.h"

namespace zuf {
namespace {

namespace fs = std::filesystem;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
using unit_test::kWqy;

using unit_test::S;

// Appends FaceCacheChecksum of the body as eight bytes, low byte first, so an edited body can be
// resealed and reach the checks behind the checksum. For example, a sum of 0x0102 appends 02 01
// and six zero bytes.
std::string WithChecksum(std::string body) {
  const uint64_t sum = FaceCacheChecksum(body);
  for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(sum >> (8 * i)));
  return body;
}

// Drops the eight checksum bytes; bytes must be at least that long.
std::string WithoutChecksum(const std::string& bytes) { return bytes.substr(0, bytes.size() - 8); }

// Covers an empty but non-null name, non-ASCII text, high bits in the range arrays, the symbol
// flag, a second face left mostly at defaults, and a file with no faces and a negative stamp
// field.
FaceCacheFolder SampleFolder() {
  FaceCacheFolder folder;
  folder.path = "/fonts/";
  folder.modified = 1'700'000'000'123'456'789;
  DescribedFace face;
  face.face.fontType = FS_RECORD_TRUETYPE;
  face.face.embeddable = 1;
  face.face.familyName = CFS_DualString(u"Sans");
  face.face.fullName = CFS_DualString(u"");  // empty, not null
  face.face.localFamilyName = CFS_DualString(u"\u6587\u6cc9\u9a7f");
  face.face.faceLocator = 12;
  face.face.weight = 700;
  face.face.italic = 1;
  face.face.ascent = 30;
  face.face.descent = 7;
  face.face.height = 37;
  face.face.metricsValid = 1;
  face.face.unicodeRange[3] = 0x80000001u;
  face.face.codePageRange[1] = 0xFFFFFFFFu;
  face.face.cjk = 1;
  face.face.languageMask = 0x400;
  face.symbol = true;
  DescribedFace cff;
  cff.face.fontType = FS_RECORD_OPENTYPE_CFF;
  cff.face.weight = 400;
  cff.face.metricsValid = 1;
  folder.files["a.ttc"] = {winfonts::FileStamp{100, 5, 6}, {face, cff}};
  folder.files["b.ttf"] = {winfonts::FileStamp{7, -1, 9}, {}};
  return folder;
}

TEST(FaceCacheFormat, FolderSurvivesEncodeAndDecode) {
  const FaceCacheFolder folder = SampleFolder();
  const std::string bytes = EncodeFaceCacheFolder(folder);
  FaceCacheFolder back;
  ASSERT_TRUE(DecodeFaceCacheFolder(bytes, back));
  EXPECT_EQ(back.path, folder.path);
  EXPECT_EQ(back.modified, folder.modified);
  ASSERT_EQ(back.files.size(), 2u);
  const FaceCacheFolder::File& file = back.files.at("a.ttc");
  EXPECT_EQ(file.stamp, (winfonts::FileStamp{100, 5, 6}));
  ASSERT_EQ(file.faces.size(), 2u);
  const FS_FACEINFO& f = file.faces[0].face;
  EXPECT_TRUE(file.faces[0].symbol);
  EXPECT_EQ(f.familyName.view(), u"Sans");
  EXPECT_FALSE(f.fullName.IsNull());
  EXPECT_TRUE(f.postScriptName.IsNull());
  EXPECT_EQ(f.localFamilyName.view(), u"\u6587\u6cc9\u9a7f");
  EXPECT_EQ(f.faceLocator, 12);
  EXPECT_EQ(f.weight, 700);
  EXPECT_EQ(f.height, 37);
  EXPECT_EQ(f.unicodeRange[3], 0x80000001u);
  EXPECT_EQ(f.codePageRange[1], 0xFFFFFFFFu);
  EXPECT_EQ(f.languageMask, 0x400u);
  EXPECT_EQ(file.faces[1].face.fontType, FS_RECORD_OPENTYPE_CFF);
  EXPECT_TRUE(back.files.at("b.ttf").faces.empty());
  // Re-encoding the decoded folder gives identical bytes, so no field, null-versus-empty
  // distinction or order is lost.
  EXPECT_EQ(EncodeFaceCacheFolder(back), bytes);
}

TEST(FaceCacheFormat, DamagedFilesAreRefused) {
  const std::string good = EncodeFaceCacheFolder(SampleFolder());
  FaceCacheFolder out;
  // Every shorter file and every changed byte.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(DecodeFaceCacheFolder(good.substr(0, n), out)) << n;
  for (size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ 0x10);
    EXPECT_FALSE(DecodeFaceCacheFolder(bad, out)) << i;
    EXPECT_TRUE(out.files.empty());
  }
  // Well summed but wrong inside.
  const std::string body = WithoutChecksum(good);
  struct Case {
    const char* what;
    std::string body;
  };
  std::string version = body, count = body, type = body, order = body;
  version[4] = 1;  // the format before the outlines decided a face's kind
  // 27: a 4-byte magic, a 4-byte version, a 4-byte length with the 7 bytes of /fonts/, then an
  // 8-byte time.
  const size_t countAt = 4 + 4 + 4 + 7 + 8;  // magic, version, path, folder time
  count[countAt + 3] = 0x7F;
  // Past the count come the name length, a.ttc, three 8-byte stamp fields and a face count,
  // reaching the first byte of the first face record.
  const size_t firstFace = countAt + 4 + 4 + 5 + 8 + 8 + 8 + 4;  // "a.ttc", stamp, face count
  type[firstFace] = 3;
  // Naming the second file a.ttc as well gives a duplicate name.
  order.replace(order.find("b.ttf"), 5, "a.ttc");
  const Case cases[] = {
      {"another version", version},
      {"more files than bytes", count},
      {"a kind never described", type},
      {"a name twice", order},
      {"a byte after the end", body + std::string(1, '\0')},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeFaceCacheFolder(WithChecksum(c.body), out)) << c.what;
  // The untouched body, resealed, is accepted, so each case above fails for its own edit alone.
  EXPECT_TRUE(DecodeFaceCacheFolder(WithChecksum(body), out));
}

// A font folder with a copy of DejaVu Sans and links to other installed fonts, and a
// cache location beside it.
struct CacheFixture : ::testing::Test {
  pptest::TempDir dir;
  std::string fonts = dir.file("fonts") + "/";
  std::string cache = dir.file("cache") + "/";

  void SetUp() override {
    ASSERT_EQ(mkdir(fonts.c_str(), 0755), 0);
    // DejaVu Sans is a real copy so one test can rewrite it in place; the other fonts are links to
    // installed files.
    fs::copy_file(kDejaVuSans, fonts + "DejaVuSans.ttf");
    ASSERT_EQ(symlink(kDejaVuBold, (fonts + "DejaVuSans-Bold.ttf").c_str()), 0);
    ASSERT_EQ(symlink(kWqy, (fonts + "wqy-zenhei.ttc").c_str()), 0);
  }

  // Registers the folder's fonts as a start of the font service does, with the cache
  // at `location` (none when empty).
  std::unique_ptr<CFS_FontDatabase> Build(const std::string& location) const {
    // With an empty location no cache is attached and every face is read from the font files.
    // SaveFaceCache then writes whatever the scans collected.
    auto db = std::make_unique<CFS_FontDatabase>(CFS_DualString());
    if (!location.empty()) db->UseFaceCache(std::make_unique<CFS_FaceCache>(location));
    db->ScanPattern(S(fonts), "*.ttc");
    db->ScanPattern(S(fonts), "*.ttf");
    db->SaveFaceCache();
    return db;
  }

  // FileNameFor gives the cache file name for a font folder path.
  std::string CacheName() const { return CFS_FaceCache::FileNameFor(fonts); }
  std::string CacheFile() const { return cache + CacheName(); }

  std::optional<FaceCacheFolder> Kept() const {
    FaceCacheFolder folder;
    // Yields nothing when the cache file is missing or fails to decode.
    if (!DecodeFaceCacheFolder(pptest::ReadFileBytes(CacheFile()), folder)) return std::nullopt;
    return folder;
  }

  // Rewrites the cache so that DejaVu Sans's file says it holds "Cached Sans".
  void RenameInCache() const {
    // The new name appears in no font file, so finding Cached Sans after a Build proves that the
    // cache entry was used.
    std::optional<FaceCacheFolder> folder = Kept();
    ASSERT_TRUE(folder);
    folder->files.at("DejaVuSans.ttf").faces.at(0).face.familyName = CFS_DualString(u"Cached Sans");
    ASSERT_TRUE(winfonts::CacheFolder(cache).Replace(CacheName(), EncodeFaceCacheFolder(*folder)));
  }
};

// Each face the database knows: family, weight, italic flag, locator, PostScript name.
std::set<std::string> Faces(const CFS_FontDatabase& db) {
  std::set<std::string> out;
  for (const auto& [name, family] : db.families)
    for (int i = 0; i < family->VariantCount(); ++i) {
      const CFS_FontStyle* style = family->GetVariant(i);
      // A null PostScript name becomes an empty field instead of a null pointer in the string.
      out.insert(std::string(name.GetNarrow()) + "|" + std::to_string(style->weight) + "|" +
                 std::to_string(style->italic) + "|" + std::to_string(style->faceLocator) + "|" +
                 (style->psName.GetNarrow() ? style->psName.GetNarrow() : ""));
    }
  return out;
}

TEST_F(CacheFixture, CachedAndReadFacesAgree) {
  // The first Build has no cache and writes none. The second writes the cache, and the third reads
  // it, and both give the same faces.
  const std::set<std::string> read = Faces(*Build(""));
  ASSERT_EQ(read.size(), 5u);  // two DejaVu faces, three of the collection
  EXPECT_FALSE(pptest::FileExists(CacheFile()));
  EXPECT_EQ(Faces(*Build(cache)), read);
  std::optional<FaceCacheFolder> kept = Kept();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->path, fonts);
  EXPECT_EQ(kept->files.size(), 3u);
  EXPECT_EQ(kept->files.at("wqy-zenhei.ttc").faces.size(), 3u);
  EXPECT_EQ(Faces(*Build(cache)), read);
}

TEST_F(CacheFixture, UnchangedFilesAreTakenFromTheCache) {
  Build(cache);
  RenameInCache();
  auto db = Build(cache);
  EXPECT_NE(db->FindFamily(CFS_DualString(u"Cached Sans")), nullptr);
  // The bold face was read from its own (cached) entry.
  EXPECT_NE(db->FindFamily(CFS_DualString(u"DejaVu Sans")), nullptr);
  EXPECT_NE(db->FindFamily(CFS_DualString(u"WenQuanYi Zen Hei")), nullptr);
}

// Each change must make the regular file be read again: its entry returns to DejaVu Sans, and the
// saved folder time equals the folder's current stamp.
TEST_F(CacheFixture, ChangedFolderOrFileIsReadAgain) {
  struct Case {
    const char* what;
    void (*change)(const std::string& fonts);
  };
  const Case cases[] = {
      {"folder time", [](const std::string& fonts) {
         // utimensat takes access then modification time. UTIME_OMIT leaves the access time alone,
         // and the folder's modification time is set to 1e9 seconds.
         const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, fonts.c_str(), times, 0), 0);
       }},
      {"file rewritten in place", [](const std::string& fonts) {
         // Writing into an existing file leaves the folder's time as it was.
         const std::string bytes = pptest::ReadFileBytes(fonts + "DejaVuSans.ttf");
         std::ofstream(fonts + "DejaVuSans.ttf", std::ios::binary | std::ios::trunc) << bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(cache);
    RenameInCache();
    c.change(fonts);
    auto db = Build(cache);
    EXPECT_EQ(db->FindFamily(CFS_DualString(u"Cached Sans")), nullptr);
    std::optional<FaceCacheFolder> kept = Kept();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->files.at("DejaVuSans.ttf").faces.at(0).face.familyName.view(), u"DejaVu Sans");
    winfonts::FileStamp folder;
    ASSERT_TRUE(winfonts::GetFileStamp(fonts, folder));
    EXPECT_EQ(kept->modified, folder.modified);
  }
}

TEST_F(CacheFixture, DamagedCacheFileIsReadAgainAndReplaced) {
  const std::set<std::string> read = Faces(*Build(""));
  Build(cache);
  const std::string good = pptest::ReadFileBytes(CacheFile());
  // A half-length file, a file of 0xFF bytes and an empty file. Each must be passed over and
  // replaced by a decodable cache.
  const std::string damaged[] = {good.substr(0, good.size() / 2), std::string(good.size(), '\xff'), ""};
  for (const std::string& bytes : damaged) {
    ASSERT_TRUE(winfonts::CacheFolder(cache).Replace(CacheName(), bytes));
    EXPECT_EQ(Faces(*Build(cache)), read);
    EXPECT_TRUE(Kept());
  }
}

// A well-formed cache holding a value no font file gives is read again from the fonts
// and written anew; the forged entry (also renamed, so that its use would show) is not
// used.
TEST_F(CacheFixture, ForgedValuesInAWellFormedCacheAreReadAgain) {
  // Each forged value decodes cleanly but matches nothing the font file gives. The face set must
  // equal a plain scan, Cached Sans must not appear, and the rewritten entry must hold the real
  // name.
  const std::set<std::string> read = Faces(*Build(""));
  struct Case {
    const char* what;
    void (*forge)(FS_FACEINFO& face);
  };
  const Case cases[] = {
      {"weight INT_MIN", [](FS_FACEINFO& f) { f.weight = INT_MIN; }},
      {"weight 0", [](FS_FACEINFO& f) { f.weight = 0; }},
      {"weight past any weight class", [](FS_FACEINFO& f) { f.weight = 0x10000; }},
      {"key weight INT_MIN", [](FS_FACEINFO& f) { f.keyWeight = INT_MIN; }},
      {"italic flag 2", [](FS_FACEINFO& f) { f.italic = 2; }},
      {"CJK flag 7", [](FS_FACEINFO& f) { f.cjk = 7; }},
      {"negative ascent", [](FS_FACEINFO& f) {
         f.ascent = -1;
         f.height = f.ascent + f.descent;
       }},
      {"descent past any 16-bit metric", [](FS_FACEINFO& f) {
         f.descent = 0xFFFF * 32 + 1;
         f.height = f.ascent + f.descent;
       }},
      {"height that is not ascent plus descent", [](FS_FACEINFO& f) { f.height += 1; }},
      {"locator before the file", [](FS_FACEINFO& f) { f.faceLocator = -12; }},
      {"locator past the file's end", [](FS_FACEINFO& f) { f.faceLocator = INT_MAX; }},
      {"alias flag set", [](FS_FACEINFO& f) { f.alias = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(cache);
    std::optional<FaceCacheFolder> folder = Kept();
    ASSERT_TRUE(folder);
    FS_FACEINFO& face = folder->files.at("DejaVuSans.ttf").faces.at(0).face;
    face.familyName = CFS_DualString(u"Cached Sans");
    c.forge(face);
    ASSERT_TRUE(winfonts::CacheFolder(cache).Replace(CacheName(), EncodeFaceCacheFolder(*folder)));
    auto db = Build(cache);
    EXPECT_EQ(Faces(*db), read);
    EXPECT_EQ(db->FindFamily(CFS_DualString(u"Cached Sans")), nullptr);
    std::optional<FaceCacheFolder> kept = Kept();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->files.at("DejaVuSans.ttf").faces.at(0).face.familyName.view(), u"DejaVu Sans");
  }
}

// A FIFO where a cache file is looked for is no cache file: the start does not wait for a
// writer, reads the fonts and leaves a readable cache.
TEST_F(CacheFixture, FifoAtACacheFileNameIsPassedWithoutWaiting) {
  // The second name matches the cache naming pattern without belonging to any folder. The test
  // ends only if Build never blocks opening either FIFO.
  const std::set<std::string> read = Faces(*Build(""));
  const std::string names[] = {
      CFS_FaceCache::FileNameFor(fonts),  // read at the start
      "faces-0123456789abcdef.bin",       // read when the cache is tidied after a write
  };
  ASSERT_EQ(mkdir(cache.c_str(), 0755), 0);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Removes whatever the previous round left at the folder's cache name, including the first
    // FIFO, so each round tests one FIFO.
    fs::remove(CacheFile());
    ASSERT_EQ(mkfifo((cache + name).c_str(), 0644), 0);
    EXPECT_EQ(Faces(*Build(cache)), read);
    EXPECT_TRUE(Kept());
  }
}

// The location lies under a regular file, so it cannot be created. Both builds still register
// every face, and Replace there returns false.
TEST_F(CacheFixture, UnwritableLocationStillRegistersEveryFace) {
  const std::set<std::string> read = Faces(*Build(""));
  std::ofstream(dir.file("plain")) << "a file where the cache folder would be";
  const std::string location = dir.file("plain") + "/cache/";
  EXPECT_EQ(Faces(*Build(location)), read);
  EXPECT_EQ(Faces(*Build(location)), read);
  EXPECT_FALSE(winfonts::CacheFolder(location).Replace("x.bin", "x"));
}

TEST_F(CacheFixture, FilesOfFoldersGoneAndLeftOversAreRemovedOnTheNextWrite) {
  const std::string gone = dir.file("gone") + "/";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(symlink(kDejaVuBold, (gone + "bold.ttf").c_str()), 0);
  {
    // Scoped, so this database is destroyed before its folder is removed.
    CFS_FontDatabase db{CFS_DualString()};
    db.UseFaceCache(std::make_unique<CFS_FaceCache>(cache));
    db.ScanPattern(S(gone), "*.ttf");
    db.SaveFaceCache();
  }
  const std::string goneFile = cache + CFS_FaceCache::FileNameFor(gone);
  ASSERT_TRUE(pptest::FileExists(goneFile));
  std::ofstream(cache + "faces-0123456789abcdef.bin") << "not a cache file";
  std::ofstream(cache + "faces-0123456789abcdef.bin.77.0.tmp") << "left by a writer that died";
  std::ofstream(cache + "notes.txt") << "not the cache's";
  fs::remove_all(gone);
  // Building another folder after the gone folder was removed prunes its cache file, the junk file
  // and the leftover temporary file. notes.txt does not match the cache naming, so it stays.
  Build(cache);
  EXPECT_FALSE(pptest::FileExists(goneFile));
  EXPECT_FALSE(pptest::FileExists(cache + "faces-0123456789abcdef.bin"));
  EXPECT_FALSE(pptest::FileExists(cache + "faces-0123456789abcdef.bin.77.0.tmp"));
  EXPECT_TRUE(pptest::FileExists(cache + "notes.txt"));
  EXPECT_TRUE(Kept());
}

// A cache folder another user (uid 65534) made first, or one another user's link names, is
// no cache: the fonts are read from their files, the cache files there are neither believed
// nor written, and none is removed, also in the user's own folder the link leads to.
TEST_F(CacheFixture, CacheFolderAnotherUserMadeOrLinkedIsNeitherReadWrittenNorPruned) {
  // lchown to another owner needs root, so the test is skipped otherwise. theirs and its files
  // belong to uid 65534. The link in the sticky, world-writable shared folder also belongs to
  // 65534 and leads to the user's own victim folder. For both locations, the planted cache must be
  // ignored, unchanged and unpruned, and nothing may be written into victim.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give entries to another user";
  constexpr uid_t kOther = 65534;
  const std::set<std::string> read = Faces(*Build(""));
  Build(cache);
  RenameInCache();  // a sound cache file that says DejaVu Sans's file holds "Cached Sans"
  const std::string planted = pptest::ReadFileBytes(CacheFile());
  const std::string shared = dir.file("shared"), theirs = shared + "/theirs/", victim = dir.file("victim") + "/";
  const std::string junk = "faces-0123456789abcdef.bin";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(victim.c_str(), 0700), 0);
  for (const std::string& folder : {theirs, victim}) std::ofstream(folder + junk) << "not a cache file";
  std::ofstream(theirs + CFS_FaceCache::FileNameFor(fonts)) << planted;
  for (const std::string& name : {std::string(), junk, CFS_FaceCache::FileNameFor(fonts)})
    ASSERT_EQ(lchown((theirs + name).c_str(), kOther, kOther), 0);
  ASSERT_EQ(symlink(victim.c_str(), (shared + "/link").c_str()), 0);
  ASSERT_EQ(lchown((shared + "/link").c_str(), kOther, kOther), 0);
  for (const std::string& location : {theirs, shared + "/link/"}) {
    SCOPED_TRACE(location);
    EXPECT_EQ(Faces(*Build(location)), read);
  }
  EXPECT_EQ(pptest::ReadFileBytes(theirs + CFS_FaceCache::FileNameFor(fonts)), planted);
  EXPECT_TRUE(pptest::FileExists(theirs + junk));
  EXPECT_TRUE(pptest::FileExists(victim + junk));
  EXPECT_FALSE(pptest::FileExists(victim + CFS_FaceCache::FileNameFor(fonts)));
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  // Keeps the previous value, if any, then sets the new one, or unsets the variable when value is
  // null. Only the name pointer is stored, so it must outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the previous value, or unsets the variable if it had none.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FaceCacheLocation, SettingThenXdgThenHome) {
  struct Case {
    const char* own;
    const char* xdg;
    const char* home;
    const char* expected;  // null: no location
  };
  // The first choice is FONTWELL_CACHE_FOLDER, taken as is with a slash added. Next comes
  // XDG_CACHE_HOME with fontwell/ appended, then HOME with .cache/fontwell/. A relative or empty
  // value is skipped, and a doubled slash is kept. With none set, no location is found.
  const Case cases[] = {
      {"/own", "/xdg", "/home/u", "/own/"},
      {"relative", "/xdg/", "/home/u", "/xdg//fontwell/"},
      {nullptr, "/xdg", "/home/u", "/xdg/fontwell/"},
      {"", "relative", "/home/u", "/home/u/.cache/fontwell/"},
      {nullptr, nullptr, "/home/u", "/home/u/.cache/fontwell/"},
      {nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The three guards are destroyed at the end of each round, restoring the environment before
    // the next case.
    ScopedEnv own("FONTWELL_CACHE_FOLDER", c.own), xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
    std::string folder;
    EXPECT_EQ(winfonts::GetCacheFolder(folder), c.expected != nullptr);
    if (c.expected) {
      EXPECT_EQ(folder, c.expected);
    }
  }
}

}  // namespace
}  // namespace zuf
