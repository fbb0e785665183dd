/*
 * Tests the handling of the caller's encryption record: CheckEncryptOptions validates a record and
 * returns an error code, ResetEncryptOptions puts EncryptSettings back to a PDF level's defaults,
 * ApplyEncryptOptions folds a record into those settings, and RecheckEncryptOptions derives them
 * again when the level changes. The tests call Reset first, then Apply one or more times, then
 * Recheck if the level changes. EncryptionRequested tells whether the settings end up asking for
 * encryption at all.
 */
#include "core/security/encrypt_options.h"

#include <gtest/gtest.h>

#include <cstring>

#include "encrypt_options_fixture.h"

namespace docforge {
namespace {

// Local shorthand with the fixture's defaults: permissions -4 (the value Reset gives), 128 bits
// and revision 3.
EncryptOptions Options(const char* user, const char* owner, std::int32_t p = -4,
                       std::int32_t keyLength = 128, std::int32_t revision = 3) {
  return pptest::MakeEncryptOptions(user, owner, p, keyLength, revision);
}

TEST(EncryptOptionsTest, NullRecordIsAnEmptyPointer) {
  EXPECT_EQ(CheckEncryptOptions(nullptr), kEmptyPointer);
}

TEST(EncryptOptionsTest, CheckRefusesBadRecordsWithTheirCodes) {
  struct Case {
    EncryptOptions options;
    int expected;
  };
  EncryptOptions unterminated = Options("", "owner");
  // Fills all 32 bytes with 'a' and leaves no terminating zero; such a record is expected to be
  // refused as an invalid user password.
  std::memset(unterminated.userPassword, 'a', sizeof unterminated.userPassword);
  // Tab, a byte above 0x7E and DEL are refused in either password, while exactly 32 printable
  // characters, space and '~' pass; revisions 0, 2 and 3 pass and 1, 4 and -1 are refused.
  const Case cases[] = {
      {Options("same", "same"), kSamePasswords},
      {Options("", ""), 0},  // empty passwords are never "the same"
      {Options("user", "owner"), 0},
      {Options("tab\there", "owner"), kInvalidUserPassword},
      {Options("user", "caf\xE9"), kInvalidMasterPassword},
      {Options("~ printable! ", "owner"), 0},
      {Options("user", "del\x7F"), kInvalidMasterPassword},
      {Options("01234567890123456789012345678901", "owner"), 0},  // 32 characters
      {unterminated, kInvalidUserPassword},
      {Options("u", "o", -4, 128, 0), 0},
      {Options("u", "o", -4, 40, 2), 0},
      {Options("u", "o", -4, 128, 4), kEncryptOptionsRefused},
      {Options("u", "o", -4, 128, 1), kEncryptOptionsRefused},
      {Options("u", "o", -4, 128, -1), kEncryptOptionsRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckEncryptOptions(&c.options), c.expected)
        << "user '" << std::string(c.options.userPassword, strnlen(c.options.userPassword, 33))
        << "' revision " << c.options.revision;
  }
}

TEST(EncryptOptionsTest, ResetGivesUnrestrictedDefaultsPerLevel) {
  EncryptSettings s;
  // Every level gives permissions -4 and revision 0; level 0 gives 40 bits and levels 1 and 2 give
  // 128, and without Apply nothing is requested.
  ResetEncryptOptions(s, 0);
  EXPECT_EQ(s.permissions, -4);
  EXPECT_EQ(s.keyLengthBits, 40);
  EXPECT_EQ(s.revision, 0);
  EXPECT_FALSE(EncryptionRequested(s));
  ResetEncryptOptions(s, 1);
  EXPECT_EQ(s.keyLengthBits, 128);
  ResetEncryptOptions(s, 2);
  EXPECT_EQ(s.keyLengthBits, 128);
}

TEST(EncryptOptionsTest, LevelRevisionAndKeyLengthAreDerived) {
  struct Case {
    int level;
    std::int32_t revision, keyLength, permissions;
    std::int32_t wantRevision, wantKeyLength, wantPermissions;
  };
  // Worked permissions: -3908 keeps bits 3..6 set and clears only bits that revision 2 ignores, so
  // the result is -4; ~4 clears bit 3 and bits 1 and 2 are forced clear, so -4 & ~4 = -8; at
  // revision 3 an input of 0 clears bits 3..6 (60) and 9..12 (3840), giving -4 - 60 - 3840 =
  // -3904. An input of 3 gives the same result because bits 1 and 2 are forced. Apply alone
  // replaces lengths 32, 44 and 200 with 128.
  const Case cases[] = {
      // PDF 1.3 always takes revision 2 and 40 bits; only bits 3..6 can be cleared.
      {0, 3, 128, -4, 2, 40, -4},
      {0, 3, 128, -3904 - 4, 2, 40, -4},
      {0, 2, 40, ~4, 2, 40, -8},
      // PDF 1.4 and 1.5: revision 0 means 3.
      {1, 0, 128, -4, 3, 128, -4},
      {1, 3, 44, -4, 3, 128, -4},
      {1, 3, 200, -4, 3, 128, -4},
      {1, 3, 48, -4, 3, 48, -4},
      {1, 3, 40, -4, 3, 40, -4},
      {2, 3, 32, -4, 3, 128, -4},
      {2, 2, 128, -4, 2, 40, -4},
      // Revision 3 may also clear bits 9..12; the fixed bits stay as they are.
      {1, 3, 128, 0, 3, 128, -3904},
      {1, 2, 128, 0, 2, 40, -64},
      {1, 3, 128, 3, 3, 128, -3904},
  };
  for (const Case& c : cases) {
    EncryptSettings s;
    ResetEncryptOptions(s, c.level);
    ApplyEncryptOptions(s, Options("u", "o", c.permissions, c.keyLength, c.revision), c.level);
    EXPECT_EQ(s.revision, c.wantRevision) << "level " << c.level << " R " << c.revision;
    EXPECT_EQ(s.keyLengthBits, c.wantKeyLength) << "level " << c.level << " len " << c.keyLength;
    EXPECT_EQ(s.permissions, c.wantPermissions) << "level " << c.level << " P " << c.permissions;
  }
}

TEST(EncryptOptionsTest, SecondCallCanOnlyTakePermissionsAway) {
  EncryptSettings s;
  ResetEncryptOptions(s, 1);
  ApplyEncryptOptions(s, Options("", "o", ~4), 1);   // no printing
  ApplyEncryptOptions(s, Options("", "o", ~16), 1);  // no copying, printing asked again
  // Cleared bits accumulate: the second call's set bit 3 does not give printing back, so -4 & ~4 &
  // ~16 = -24, and the owner password stays.
  EXPECT_EQ(s.permissions, -4 & ~4 & ~16);
  EXPECT_EQ(s.ownerPassword, "o");
}

TEST(EncryptOptionsTest, VersionChangeRechecksKeptOptions) {
  EncryptSettings s;
  ResetEncryptOptions(s, 1);
  // ~(4 | 256) clears bit 3 (printing) and bit 9, and 64 bits is valid at revision 3.
  ApplyEncryptOptions(s, Options("user", "owner", ~(4 | 256), 64, 3), 1);
  EXPECT_EQ(s.revision, 3);
  EXPECT_EQ(s.keyLengthBits, 64);

  // Level 0 forces revision 2 and 40 bits and drops bit 9, but the caller's record is kept, so
  // going back to level 2 derives revision 3, 64 bits and bit 9 again.
  RecheckEncryptOptions(s, 0);
  EXPECT_EQ(s.revision, 2);
  EXPECT_EQ(s.keyLengthBits, 40);
  EXPECT_EQ(s.permissions, -4 & ~4);  // bit 9 does not exist at revision 2
  EXPECT_EQ(s.userPassword, "user");

  RecheckEncryptOptions(s, 2);
  EXPECT_EQ(s.revision, 3);
  EXPECT_EQ(s.keyLengthBits, 64);
  EXPECT_EQ(s.permissions, -4 & ~(4 | 256));
}

TEST(EncryptOptionsTest, VersionChangeWithoutOptionsResets) {
  EncryptSettings s;
  ResetEncryptOptions(s, 1);
  // With no record applied, a level change only gives that level's reset defaults.
  RecheckEncryptOptions(s, 0);
  EXPECT_EQ(s.keyLengthBits, 40);
  EXPECT_FALSE(EncryptionRequested(s));
}

TEST(EncryptOptionsTest, EmptyPasswordsWithRestrictionsStillEncrypt) {
  EncryptSettings s;
  ResetEncryptOptions(s, 1);
  // Empty passwords still ask for encryption when a permission is cleared; with -1, which clears
  // nothing, they do not.
  ApplyEncryptOptions(s, Options("", "", ~4), 1);
  EXPECT_TRUE(EncryptionRequested(s));
  ResetEncryptOptions(s, 1);
  ApplyEncryptOptions(s, Options("", "", -1), 1);
  EXPECT_FALSE(EncryptionRequested(s));
}

}  // namespace
}  // namespace docforge
