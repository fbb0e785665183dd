// The settings of one print job and the binary settings file they come from, in its
// current layout (first word 0x20000, a table of slots and text references) and its
// older sequential one.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace printbridge {

// A UTF-16 text field of fixed capacity (characters, without the terminator); longer
// texts are cut to it.
template <size_t Capacity>
struct TextField {
  std::u16string text;
  void assign(std::u16string value) {
    if (value.size() > Capacity) value.resize(Capacity);
    text = std::move(value);
  }
  static constexpr size_t capacity = Capacity;
};

// An owned text that may be absent (null) or empty.
using HeapText = std::optional<std::u16string>;

constexpr uint32_t kSettingsCurrentLayout = 0x20000;
constexpr size_t kEmbedFontNameCapacity = 31;

struct JobSettings {
  int32_t formatVersion = 0;
  int32_t resolution = 0;
  int32_t pdfVersion = 0;
  int32_t openWhenDone = 0;
  TextField<7> paperWidthText, paperHeightText;
  int32_t noOverwritePrompt = 0;
  int32_t asciiFilter = 0;
  int32_t colourMethod = 0, colourQuality = 0, colourDownsampleMode = 0, colourTargetDpi = 0,
          colourThresholdDpi = 0;
  int32_t greyMethod = 0, greyQuality = 0, greyDownsampleMode = 0, greyTargetDpi = 0,
          greyThresholdDpi = 0;
  int32_t monoMethod = 0, monoQuality = 0, monoDownsampleMode = 0, monoTargetDpi = 0,
          monoThresholdDpi = 0;
  int32_t compressTextAndArt = 0;
  int32_t objectStreams = 0;
  HeapText docTitle, docSubject, docKeywords, docAuthor, docUnused;
  int32_t headerOn = 0, headerTextOn = 0;
  HeapText headerText;
  int32_t unusedFlag = 0;
  HeapText unusedText;
  int32_t securityFlag = 0;
  int32_t forbidPrint = 0, forbidModify = 0, forbidCopy = 0, forbidAnnotations = 0;
  int32_t allowAccessibility = 0, allowCopy = 0, changesAllowed = 0, printingAllowed = 0;
  int32_t embedAllFonts = 0, embedFlagD = 0, embedFlagA = 0;
  int32_t embedFontCount = 0;
  std::vector<std::u16string> embedFontNames;  // each at most kEmbedFontNameCapacity
  TextField<32> userPassword, ownerPassword;
  TextField<511> settingsPath;
  int32_t fileWatermark = 0;
  TextField<511> watermarkFile;
  int32_t watermarkScale = 0, watermarkTransparency = 0, watermarkOver = 0, watermarkUnder = 0;
  int32_t textWatermark = 0;
  TextField<254> watermarkText;
  TextField<100> watermarkFont;
  int32_t watermarkFontSize = 0, watermarkColour = 0, watermarkDiagonal = 0, watermarkUnused = 0;
  int32_t alignLeft = 0, alignCentre = 0, alignRight = 0, alignTop = 0, alignMiddle = 0,
          alignBottom = 0;
  int32_t unusedWords[3] = {0, 0, 0};
  TextField<31> unusedText31;
  int32_t unusedWords2[3] = {0, 0, 0};
  int32_t pageLayout = 0, pageMode = 0;
  int32_t hideToolbar = 0, hideMenubar = 0, hideWindowUI = 0, fitWindow = 0, centerWindow = 0,
          displayDocTitle = 0, fullScreen = 0, detectLinks = 0;
  int32_t direction = 0;
  int32_t viewerUnused[2] = {0, 0};
  TextField<127> unusedText127;
  int32_t unusedWord127 = 0;
  int32_t openActionPage = 0, openActionView = 0;
  int32_t lastUnused = 0;
};

enum SettingsLoadResult : int {
  kSettingsLoaded = 0,
  kSettingsMissing = 1,    // defaults applied
  kSettingsNoMemory = 10,
  kSettingsShort = 11,     // a short read or an offset outside the file
  kSettingsUnreadable = 12,  // the file is there but cannot be read: nothing applied
};

// The values of a job without a settings file (other fields keep theirs).
void ApplySettingsDefaults(JobSettings& s);
// The values an older-layout file does not carry.
void ApplyOlderLayoutDefaults(JobSettings& s);
// Reads the current layout from the file's bytes; stops at the first field that lies
// outside them, leaving the rest as they were.
SettingsLoadResult ReadCurrentLayout(std::span<const uint8_t> bytes, JobSettings& s);
SettingsLoadResult ReadOlderLayout(std::span<const uint8_t> bytes, JobSettings& s);
// Loads the file at path ('/' or '\\'). A file that is there but cannot be read (or whose
// folder cannot be searched) changes nothing and gives kSettingsUnreadable, with why in `why`.
SettingsLoadResult LoadSettingsFile(const std::string& path, JobSettings& s, std::string* why = nullptr);
// Why the settings file at `path` does not open (`error`, from open), said so that the
// user knows whom to ask and what to change.
std::string WhySettingsUnreadable(const std::string& path, int error);
// Frees the heap texts and the font-name list.
void FreeJobSettingsStrings(JobSettings& s);

}  // namespace printbridge
