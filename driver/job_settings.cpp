// Reading the job settings file in both layouts, with every offset and length checked
// against the file so that a damaged file stops the read instead of overrunning it.
#include "job_settings.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "byte_reader.h"
#include "win/private_folder.h"

namespace printbridge {

namespace {

// Largest settings file read; real ones are a few kilobytes.
constexpr size_t kMaxSettingsFileSize = 16 * 1024 * 1024;

// Sets the viewer-window options to their defaults, detection of links and opening on page 1 among
// them; both ApplySettingsDefaults and ApplyOlderLayoutDefaults call it.
void viewer_defaults(JobSettings& s) {
  s.pageLayout = s.pageMode = 0;
  s.hideToolbar = s.hideMenubar = s.hideWindowUI = s.fitWindow = s.centerWindow = 0;
  s.displayDocTitle = s.fullScreen = 0;
  s.detectLinks = 1;
  s.direction = 0;
  s.openActionPage = 1;
}

// Each image kind gets downsample mode 2 with a target of 150 dpi and a threshold of 225 dpi, one
// and a half times the target; the colour method and quality are left to the caller, since the
// older layout reads them.
void image_defaults(JobSettings& s) {
  s.colourDownsampleMode = s.greyDownsampleMode = s.monoDownsampleMode = 2;
  s.colourTargetDpi = s.greyTargetDpi = s.monoTargetDpi = 150;
  s.colourThresholdDpi = s.greyThresholdDpi = s.monoThresholdDpi = 225;
  s.greyMethod = 1;
  s.greyQuality = 2;
  s.monoMethod = 1;
  s.monoQuality = 0;
}

// Besides the watermark placement, this also fills unusedWords, which the current layout reads at
// 0x028 to 0x030 and the older one does not carry.
void watermark_defaults(JobSettings& s) {
  s.watermarkTransparency = 70;
  s.watermarkOver = 1;
  s.watermarkUnder = 0;
  s.alignCentre = 1;
  s.alignMiddle = 1;
  s.unusedWords[0] = 1;
  s.unusedWords[1] = 1;
  s.unusedWords[2] = 100;
}

// The slots of the current layout, read at fixed offsets; once one fails the rest are
// left alone.
class SlotReader {
 public:
  explicit SlotReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Reads one little-endian 32-bit slot as a signed value; on a short read `out` keeps its value
  // and every later slot is skipped.
  void d(size_t at, int32_t& out) {
    if (failed_) return;
    const auto v = get_u32le(bytes_, at);
    if (!v) return fail(kSettingsShort);
    out = int32_t(*v);
  }
  template <size_t N>
  void s(size_t at, TextField<N>& out) {
    if (auto text = reference(at)) out.assign(std::move(*text));
  }
  // null_when_empty: a length of 0 gives no text rather than an empty one.
  void h(size_t at, HeapText& out, bool null_when_empty) {
    // Unlike `s`, an empty text can clear the field to null here.
    auto text = reference(at);
    if (!text) return;
    if (text->empty() && null_when_empty) out.reset();
    else out = std::move(*text);
  }
  // Reads the count slot and the offset slot, then walks the entries from that offset, each a
  // 4-byte length followed by its text; a negative count is taken as 0.
  void font_names(size_t count_at, size_t offset_at, JobSettings& s) {
    int32_t count = 0, offset = 0;
    d(count_at, count);
    d(offset_at, offset);
    if (failed_) return;
    s.embedFontCount = std::max(count, 0);
    s.embedFontNames.clear();
    ByteCursor c(bytes_, uint32_t(offset));
    // Each entry takes at least its 4-byte length: a count beyond that is a bad file.
    if (uint64_t(s.embedFontCount) * 4 > c.remaining()) return fail(kSettingsShort);
    for (int32_t i = 0; i < s.embedFontCount; ++i) {
      const auto length = c.u32();
      // A zero length is treated like a short read and fails the whole read.
      auto name = length ? c.utf16(*length) : std::nullopt;
      if (!name) return fail(kSettingsShort);
      if (name->size() > kEmbedFontNameCapacity) name->resize(kEmbedFontNameCapacity);
      s.embedFontNames.push_back(std::move(*name));
    }
  }
  SettingsLoadResult result() const { return result_; }

 private:
  // Gives the text a reference at `at` names, or nothing once the read has failed; a reference or
  // text lying outside the file latches kSettingsShort.
  std::optional<std::u16string> reference(size_t at) {
    if (failed_) return std::nullopt;
    const auto length = get_u32le(bytes_, at);
    const auto offset = get_u32le(bytes_, at + 4);
    if (!length || !offset) {
      fail(kSettingsShort);
      return std::nullopt;
    }
    ByteCursor c(bytes_, *offset);
    auto text = c.utf16(*length);
    if (!text) fail(kSettingsShort);
    return text;
  }
  void fail(SettingsLoadResult r) {
    failed_ = true;
    result_ = r;
  }

  std::span<const uint8_t> bytes_;
  // Latches the first failure so that every later call returns without touching its field.
  bool failed_ = false;
  SettingsLoadResult result_ = kSettingsLoaded;
};

// The older layout: one value after the other from the start of the file.
class SequenceReader {
 public:
  explicit SequenceReader(std::span<const uint8_t> bytes) : c_(bytes) {}

  // The older layout has no offsets: each call consumes the next bytes, so the calls must follow
  // the file's order exactly; a failed read leaves `out` unchanged.
  void i(int32_t& out) {
    if (auto v = c_.u32()) out = int32_t(*v);
  }
  // For example, a byte of 2 gives 0, not true.
  void b(int32_t& out) {  // 1 means true, any other byte false
    if (auto v = c_.u8()) out = *v == 1 ? 1 : 0;
  }
  void byte_value(int32_t& out) {
    if (auto v = c_.u8()) out = *v;
  }
  std::optional<std::u16string> t() {
    auto length = c_.u32();
    if (!length) return std::nullopt;
    return c_.utf16(*length);
  }
  template <size_t N>
  void t(TextField<N>& out) {
    if (auto v = t()) out.assign(std::move(*v));
  }
  void h(HeapText& out, bool null_when_empty) {
    auto v = t();
    if (!v) return;
    if (v->empty() && null_when_empty) out.reset();
    else out = std::move(*v);
  }
  void skip_byte() { c_.u8(); }
  // The loop stops at the cursor's first failure, so entries already read stay in embedFontNames.
  void font_names(JobSettings& s) {
    int32_t count = 0;
    i(count);
    if (c_.failed()) return;
    s.embedFontCount = std::max(count, 0);
    s.embedFontNames.clear();
    if (uint64_t(s.embedFontCount) * 4 > c_.remaining()) {
      c_.utf16(uint32_t(-1));  // marks the short read
      return;
    }
    for (int32_t n = 0; n < s.embedFontCount && !c_.failed(); ++n)
      if (auto name = t()) {
        if (name->size() > kEmbedFontNameCapacity) name->resize(kEmbedFontNameCapacity);
        s.embedFontNames.push_back(std::move(*name));
      }
  }
  // The fields read before a failure keep their new values even when this reports kSettingsShort.
  SettingsLoadResult result() const { return c_.failed() ? kSettingsShort : kSettingsLoaded; }

 private:
  ByteCursor c_;
};

}  // namespace

// Fills only the fields named here; the rest of `s` keeps whatever it held.
void ApplySettingsDefaults(JobSettings& s) {
  s.resolution = 72;
  s.paperWidthText.assign(u"210");
  s.paperHeightText.assign(u"297");
  s.noOverwritePrompt = 1;
  s.asciiFilter = 1;
  s.colourMethod = 1;
  s.colourQuality = 2;
  image_defaults(s);
  s.compressTextAndArt = 1;
  s.objectStreams = 0;
  s.embedAllFonts = 1;
  s.embedFlagD = 1;
  watermark_defaults(s);
  viewer_defaults(s);
  s.openActionView = 1;
}

// None of these fields is read from an older file, so LoadSettingsFile can apply them after
// ReadOlderLayout without losing anything read.
void ApplyOlderLayoutDefaults(JobSettings& s) {
  s.asciiFilter = 1;
  image_defaults(s);
  watermark_defaults(s);
  s.noOverwritePrompt = 1;
  viewer_defaults(s);
  s.openActionView = 0;
  s.embedFlagD = 0;
}

// Each number slot takes 4 bytes and each text reference 8, so the last slot, at 0x1C0, makes any
// file shorter than 452 bytes end in kSettingsShort. The slot at 0x000 is the layout word itself.
SettingsLoadResult ReadCurrentLayout(std::span<const uint8_t> bytes, JobSettings& s) {
  SlotReader r(bytes);
  r.d(0x000, s.formatVersion);
  r.d(0x004, s.resolution);
  r.d(0x008, s.pdfVersion);
  r.s(0x00C, s.paperWidthText);
  r.s(0x014, s.paperHeightText);
  r.d(0x01C, s.openWhenDone);
  r.d(0x020, s.noOverwritePrompt);
  r.d(0x024, s.lastUnused);
  r.d(0x028, s.unusedWords[0]);
  r.d(0x02C, s.unusedWords[1]);
  r.d(0x030, s.unusedWords[2]);
  r.s(0x034, s.unusedText31);
  r.d(0x03C, s.unusedWords2[0]);
  r.d(0x040, s.unusedWords2[1]);
  r.d(0x044, s.unusedWords2[2]);
  r.d(0x048, s.watermarkUnused);
  r.d(0x04C, s.asciiFilter);
  int32_t* images[] = {&s.colourMethod,       &s.colourQuality,      &s.colourDownsampleMode,
                       &s.colourTargetDpi,    &s.colourThresholdDpi, &s.greyMethod,
                       &s.greyQuality,        &s.greyDownsampleMode, &s.greyTargetDpi,
                       &s.greyThresholdDpi,   &s.monoMethod,         &s.monoQuality,
                       &s.monoDownsampleMode, &s.monoTargetDpi,      &s.monoThresholdDpi,
                       &s.compressTextAndArt, &s.objectStreams};
  // 17 slots, from 0x050 to 0x090, ending just before docTitle at 0x094.
  for (size_t i = 0; i < std::size(images); ++i) r.d(0x050 + 4 * i, *images[i]);
  // false keeps an empty document text as an empty string rather than null.
  r.h(0x094, s.docTitle, false);
  r.h(0x09C, s.docSubject, false);
  r.h(0x0A4, s.docKeywords, false);
  r.h(0x0AC, s.docAuthor, false);
  r.h(0x0B4, s.docUnused, false);
  r.d(0x0BC, s.headerOn);
  r.d(0x0C0, s.headerTextOn);
  r.h(0x0C4, s.headerText, true);
  r.d(0x0CC, s.unusedFlag);
  r.h(0x0D0, s.unusedText, true);
  r.s(0x0D8, s.userPassword);
  r.s(0x0E0, s.ownerPassword);
  int32_t* security[] = {&s.securityFlag,       &s.forbidPrint,  &s.forbidModify,
                         &s.forbidCopy,         &s.forbidAnnotations,
                         &s.allowAccessibility, &s.allowCopy,    &s.changesAllowed,
                         &s.printingAllowed,    &s.embedAllFonts, &s.embedFlagD,
                         &s.embedFlagA};
  // 12 slots, from 0x0E8 to 0x114, ending just before the font count at 0x118.
  for (size_t i = 0; i < std::size(security); ++i) r.d(0x0E8 + 4 * i, *security[i]);
  r.font_names(0x118, 0x11C, s);
  r.d(0x120, s.unusedWord127);
  r.d(0x124, s.fileWatermark);
  r.s(0x128, s.watermarkFile);
  r.d(0x130, s.watermarkScale);
  r.d(0x134, s.textWatermark);
  r.s(0x138, s.watermarkText);
  r.s(0x140, s.watermarkFont);
  r.d(0x148, s.watermarkFontSize);
  r.d(0x14C, s.watermarkColour);
  r.d(0x150, s.watermarkDiagonal);
  r.d(0x154, s.watermarkUnused);
  int32_t* tail[] = {&s.watermarkOver,  &s.watermarkUnder,  &s.alignLeft,    &s.alignCentre,
                     &s.alignRight,     &s.alignTop,        &s.alignMiddle,  &s.alignBottom,
                     &s.watermarkTransparency, &s.pageLayout, &s.pageMode,   &s.hideToolbar,
                     &s.hideMenubar,    &s.hideWindowUI,    &s.fitWindow,    &s.centerWindow,
                     &s.displayDocTitle, &s.fullScreen,     &s.detectLinks,  &s.direction,
                     &s.viewerUnused[0], &s.viewerUnused[1]};
  // 22 slots, from 0x158 to 0x1AC, ending just before the text at 0x1B0.
  for (size_t i = 0; i < std::size(tail); ++i) r.d(0x158 + 4 * i, *tail[i]);
  r.s(0x1B0, s.unusedText127);
  r.d(0x1B8, s.unusedWord127);
  r.d(0x1BC, s.openActionPage);
  r.d(0x1C0, s.openActionView);
  return r.result();
}

// Reads a mix of 4-byte words (i) and single bytes (b, byte_value, skip_byte) in file order; a
// skipped byte is consumed but kept nowhere.
SettingsLoadResult ReadOlderLayout(std::span<const uint8_t> bytes, JobSettings& s) {
  SequenceReader r(bytes);
  r.i(s.resolution);
  r.byte_value(s.colourMethod);
  r.i(s.colourQuality);
  r.byte_value(s.compressTextAndArt);
  r.i(s.pdfVersion);
  r.h(s.docTitle, false);
  r.h(s.docSubject, false);
  r.h(s.docKeywords, false);
  r.h(s.docAuthor, false);
  r.t(s.paperWidthText);
  r.t(s.paperHeightText);
  r.b(s.headerOn);
  r.b(s.headerTextOn);
  r.h(s.headerText, true);
  r.b(s.unusedFlag);
  r.h(s.unusedText, true);
  r.t(s.userPassword);
  r.t(s.ownerPassword);
  r.b(s.securityFlag);
  for (int32_t* v : {&s.forbidPrint, &s.forbidModify, &s.forbidCopy, &s.forbidAnnotations,
                     &s.allowAccessibility, &s.allowCopy, &s.changesAllowed, &s.printingAllowed})
    r.i(*v);
  r.b(s.embedAllFonts);
  r.b(s.embedFlagA);
  r.font_names(s);
  r.b(s.openWhenDone);
  r.skip_byte();
  r.b(s.fileWatermark);
  r.t(s.watermarkFile);
  r.i(s.watermarkScale);
  r.b(s.textWatermark);
  r.t(s.watermarkText);
  r.t(s.watermarkFont);
  r.i(s.watermarkFontSize);
  r.i(s.watermarkColour);
  r.b(s.watermarkDiagonal);
  r.skip_byte();
  for (int32_t& v : s.unusedWords2) r.i(v);
  r.t(s.unusedText31);
  r.skip_byte();
  r.i(s.viewerUnused[0]);
  r.skip_byte();
  r.i(s.viewerUnused[1]);
  return r.result();
}

SettingsLoadResult LoadSettingsFile(const std::string& path, JobSettings& s, std::string* why) {
  std::string p = path;
  // Backslashes become slashes, so a Windows-style path such as "a\\b.dat" opens as "a/b.dat".
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string refused;
  const int fd = win::OpenNamedFile(p, O_RDONLY, 0, &refused);
  // errno is saved at once, because the calls below (stat, strerror) may change it.
  const int open_error = errno;
  struct stat st {};
  // A folder (the product's Settings folder when no name was chosen) holds no settings:
  // like a missing file it gives the defaults.
  if (fd < 0 && (open_error == ENOENT || open_error == ENOTDIR || open_error == EISDIR)) {
    ApplySettingsDefaults(s);
    return kSettingsMissing;
  }
  // A FIFO, socket or device at the name is no settings file: its options are not known.
  if (fd < 0 && open_error == EINVAL && stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (why) *why = p + " is " + win::KindOfEntry(st.st_mode) + ", not a settings file";
    return kSettingsUnreadable;
  }
  // A file that is there but that this user may not read (or may not take, as the gate
  // says) is no missing file: the job's options (a password among them) are not known, so
  // none are applied.
  if (fd < 0) {
    // The gate's refusal names the entry or folder at fault; the system's own EACCES is
    // said as what an administrator changes.
    if (why) *why = open_error == EACCES && !refused.empty() && refused != p + ": " + std::strerror(EACCES)
                        ? refused
                        : WhySettingsUnreadable(p, open_error);
    return kSettingsUnreadable;
  }
  std::vector<uint8_t> bytes;
  char chunk[4096];
  // A read of 0 bytes ends the loop at end of file; EINTR retries the same read.
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (why) *why = p + " cannot be read (" + std::strerror(errno) + ")";
      close(fd);
      return kSettingsUnreadable;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Checked after each 4096-byte chunk, so at most one chunk beyond 16 MiB is buffered before
    // giving up; `s` is still untouched.
    if (bytes.size() > kMaxSettingsFileSize) {
      close(fd);
      return kSettingsNoMemory;
    }
  }
  close(fd);
  const auto first = get_u32le(bytes, 0);
  // A file shorter than 4 bytes changes nothing and gets no defaults.
  if (!first) return kSettingsShort;
  // The older layout begins with the resolution word, so any first word other than 0x20000 is read
  // as the older layout.
  if (*first == kSettingsCurrentLayout) return ReadCurrentLayout(bytes, s);
  const SettingsLoadResult r = ReadOlderLayout(bytes, s);
  // Runs after the read; fields that neither the file nor these defaults set keep what `s` held.
  ApplyOlderLayoutDefaults(s);
  return r;
}

std::string WhySettingsUnreadable(const std::string& path, int error) {
  const size_t slash = path.find_last_of('/');
  // For example, "a.dat" gives ".", "/a.dat" gives "/" and "/x/y/a.dat" gives "/x/y". When there
  // is no slash, npos + 1 wraps to 0, so the substr below names the whole path.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // Checks search permission on the folder with the effective user and group ids; a folder that
  // cannot be entered is named before the file's own mode.
  if (error == EACCES && faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0)
    return "the folder " + folder + " cannot be entered by this user, so its settings file " +
           path.substr(slash + 1) + " cannot be read; an administrator makes the folder readable by all (mode 755)";
  struct stat st {};
  if (error == EACCES && stat(path.c_str(), &st) == 0) {
    char mode[8];
    // Only the permission bits are shown, in three octal digits: mode 0100640 prints as "640".
    std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 0777));
    const std::string named = path + " cannot be read by this user (mode " + mode + ", owner " + win::NameOfUser(st.st_uid);
    // A file given to one group (mode 640) keeps its passwords from everyone else on purpose.
    if ((st.st_mode & S_IRGRP) && !(st.st_mode & S_IROTH)) {
      // When the group has no entry, its numeric id is shown instead of a name.
      const group* members = getgrgid(st.st_gid);
      const std::string name = members ? std::string(members->gr_name) : std::to_string(st.st_gid);
      return named + ", group " + name + "): only members of the group " + name + " may print with it";
    }
    return named + "); an administrator makes it readable by all (mode 644)";
  }
  // Errors other than EACCES, or a file that stat cannot reach, get the system's own reason.
  return path + " cannot be read (" + std::strerror(error) + ")";
}

// Sets each heap text to null (absent) and empties the font-name list; the fixed-capacity text
// fields are left as they are.
void FreeJobSettingsStrings(JobSettings& s) {
  for (HeapText* t : {&s.docTitle, &s.docSubject, &s.docKeywords, &s.docAuthor, &s.docUnused,
                      &s.headerText, &s.unusedText})
    t->reset();
  s.embedFontNames.clear();
}

}  // namespace printbridge
