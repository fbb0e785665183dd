// The reader of the font configuration file: one routine per element, each reading and
// checking its attributes first, then its children up to its own end tag. Every fault
// raises a ZLError with code 0x1800 that ReadFontConfig turns into the database's code
// and message; so does a document the parser cannot read.
#include <functional>

#include "database/font_database.h"
#include "database/text_helpers.h"
#include "zylbase.h"

namespace zuf {

namespace {

// ReadFontConfig stores this same code in `errorCode` whether the fault came from this reader or
// from the parser.
constexpr uint16_t kConfigError = 0x1800;

// Tags are compared as names from the shared table, so `==` against the parser's getName() matches
// the same text without comparing strings.
ZLName Name(const char16_t* text) { return ZLName(ZLNameTable::getSharedNameEnum(text)); }

CFS_DualString Dual(const ZLString& text) { return CFS_DualString(std::u16string_view(text)); }

// The other metric file's name: the last four characters replaced by the extension;
// a name shorter than four characters stays as it is.
CFS_DualString DerivedName(const ZLString& name, const char16_t* extension) {
  // Example: "TIMES.AFM" with ".PFM" gives "TIMES.PFM"; "A.B" has three characters and is returned
  // as it is.
  if (name.size() < 4) return Dual(name);
  return Dual(name.substr(0, name.size() - 4) + extension);
}

// One reader serves one document: each Read routine is entered just after its start tag and
// returns after its own end tag, so the parser is always at the caller's level again.
class FontConfigReader {
 public:
  FontConfigReader(CFS_FontDatabase& db, ZLXmlParser& parser) : db_(db), p_(parser) {}

  // A name-processing-mode is allowed only once and only before the first font-folder; a second
  // one, or one after a folder, falls to `return false` and is raised as an unexpected start tag.
  // The other children may come in any number and any order.
  void ReadFontConfigElement() {
    bool sawFolder = false, sawMode = false;
    Children(kFontConfig, [&](const ZLName& tag) {
      if (tag == kFontFolder) {
        sawFolder = true;
        ReadFontFolder();
      } else if (tag == kNameProcessingMode && !sawFolder && !sawMode) {
        sawMode = true;
        ReadNameProcessingMode();
      } else if (tag == kWindowsRegistry) {
        ReadWindowsRegistry();
      } else if (tag == kEudcProcessing) {
        ReadEudcProcessing();
      } else {
        return false;
      }
      return true;
    });
  }

  // Every fault of the reader leaves through this throw, with an empty third argument;
  // ReadFontConfig catches it as a ZLError.
  [[noreturn]] static void Raise(const ZLString& message) {
    throw ZLError(kConfigError, message, ZLEmptyString::EMPTY_VALUE);
  }
  static ZLString MakeTagMessage(const char16_t* prefix, const ZLName& tag) {
    return ZLString(prefix) + ZLNameTable::getSharedNameString(tag.getEnum());
  }

  // Public so that ReadFontConfig can check the root tag before the reader takes over.
  const ZLName kFontConfig = Name(u"font-config");

 private:
  ZLString Attr(const char16_t* name) const { return p_.getAttributeValue(ZLName(), name); }
  // A value read as empty raises `message`, so an empty attribute is refused just as a missing one
  // is.
  ZLString Required(const char16_t* name, const char16_t* message) const {
    ZLString value = Attr(name);
    if (value.empty()) Raise(message);
    return value;
  }

  // Reads events up to the element's own end tag; `child` handles an allowed start tag
  // and answers false for any other.
  void Children(const ZLName& self, const std::function<bool(const ZLName&)>& child) {
    // Events other than start and end tags, such as text, are skipped. Each nested start tag is
    // passed to `child`, which reads that child up to its own end tag. An end tag seen here must
    // therefore be this element's own. Reaching the end of the document returns without a fault.
    for (;;) {
      int event = p_.next();
      if (event == ZLXmlParser::END_DOCUMENT) return;
      if (event == ZLXmlParser::START_TAG) {
        ZLName tag = p_.getName();
        if (!child(tag)) Raise(MakeTagMessage(u"Unexpected start tag : ", tag));
      } else if (event == ZLXmlParser::END_TAG) {
        ZLName tag = p_.getName();
        if (tag == self) return;
        Raise(MakeTagMessage(u"Unexpected end tag : ", tag));
      }
    }
  }
  // Any child element is raised as an unexpected start tag; text inside the element is skipped.
  void NoChildren(const ZLName& self) {
    Children(self, [](const ZLName&) { return false; });
  }

  // The folder most recently pushed by ReadFontFolder; the routines that call this run only as
  // children of font-folder, after that push.
  CFS_FontFolderConfig& Folder() { return *db_.folders.back(); }

  void ReadFontFolder() {
    ZLString path = Required(u"path", u"Empty attribute : <font-folder path>");
    // `path` cannot be empty here, because Required raised on that. For example "C:\Fonts" becomes
    // "C:\Fonts\", while a path already ending in '/' or '\' is kept as it is.
    if (path.back() != u'\\' && path.back() != u'/') path.push_back(u'\\');
    auto folder = std::make_unique<CFS_FontFolderConfig>();
    folder->folderPath = Dual(path);
    // The folder is pushed before its children are read so that Folder() refers to it while they
    // are read.
    db_.folders.push_back(std::move(folder));
    Children(kFontFolder, [&](const ZLName& tag) {
      if (tag == kGlyphList) ReadGlyphList();
      else if (tag == kSkipGlyphNameMapping) ReadSkipGlyphNameMapping();
      else if (tag == kFontExclude) ReadFontExclude();
      else if (tag == kFontAlias) ReadFontAlias();
      else return false;
      return true;
    });
  }

  void ReadGlyphList() {
    ZLString file = Required(u"file", u"Empty attribute : <glyph-list file>");
    ZLString afm = Attr(u"afm"), pfm = Attr(u"pfm");
    // One of the two names is needed; when both are given, only `afm` is used and `pfm` is
    // ignored.
    if (afm.empty() && pfm.empty()) Raise(u"Empty attribute : <glyph-list afm>");
    if (!afm.empty()) {
      // The named AFM file is added with false and the PFM name derived from it with true. For
      // example, afm="TIMES.AFM" also records "TIMES.PFM" for the same glyph list.
      Folder().AddAfmGlyphList({Dual(file), Dual(afm), CFS_DualString()}, false);
      Folder().AddPfmGlyphList({Dual(file), CFS_DualString(), DerivedName(afm, u".PFM")}, true);
    } else {
      Folder().AddPfmGlyphList({Dual(file), CFS_DualString(), Dual(pfm)}, false);
      Folder().AddAfmGlyphList({Dual(file), DerivedName(pfm, u".AFM"), CFS_DualString()}, true);
    }
    NoChildren(kGlyphList);
  }

  void ReadSkipGlyphNameMapping() {
    ZLString afm = Attr(u"afm"), pfm = Attr(u"pfm");
    if (afm.empty() && pfm.empty()) Raise(u"Empty attribute : <skip-glyphname-mapping afm/pfm>");
    if (!afm.empty()) {
      Folder().AddAfmSkipName(Dual(afm), false);
      Folder().AddPfmSkipName(DerivedName(afm, u".PFM"), true);
    } else {
      Folder().AddPfmSkipName(Dual(pfm), false);
      Folder().AddAfmSkipName(DerivedName(pfm, u".AFM"), true);
    }
    NoChildren(kSkipGlyphNameMapping);
  }

  void ReadFontExclude() {
    ZLString file = Required(u"file", u"Empty attribute : <font-exclude file>");
    Folder().AddExcludedFile(Dual(file));
    NoChildren(kFontExclude);
  }

  // `entry` defaults to 1; a given value must parse as an integer from 1 to INT32_MAX, so "0" or
  // "2.5" raises. The file name is lowered in ASCII once and shared by every alias child.
  void ReadFontAlias() {
    ZLString file = Required(u"file", u"Empty attribute : <font-alias file>");
    ZLString entryText = Attr(u"entry");
    int32_t entry = 1;
    if (!entryText.empty()) {
      ZLValue value = ZLValue::parse(entryText);
      if (value.getType() != ZLValue::TYPE_INTEGER || value.getIntegerValue() <= 0 ||
          value.getIntegerValue() > INT32_MAX)
        Raise(u"Not an positive integer value : entry");
      entry = static_cast<int32_t>(value.getIntegerValue());
    }
    CFS_DualString fontFile = Dual(LowerAscii(file));
    Children(kFontAlias, [&](const ZLName& tag) {
      if (tag != kAlias) return false;
      ReadAlias(fontFile, entry);
      return true;
    });
  }

  void ReadAlias(const CFS_DualString& fontFile, int32_t entry) {
    ZLString family = Required(u"family-name", u"Empty attribute : <alias family-name>");
    ZLString weightText = Attr(u"weight"), italicText = Attr(u"italic");
    // -1 stands for no weight given. An integer must be 100 to 900 in steps of 100 (for example,
    // 450 raises). Any other text counts as 700 when it contains "bold" or "demi" in any case, and
    // as 400 otherwise: "SemiBold" gives 700 and "Light" gives 400.
    int32_t weight = -1;
    if (!weightText.empty()) {
      ZLValue value = ZLValue::parse(weightText);
      if (value.getType() == ZLValue::TYPE_INTEGER) {
        int64_t w = value.getIntegerValue();
        if (w < 100 || w > 900 || w % 100 != 0) Raise(u"Invalid <alias weight> value : " + weightText);
        weight = static_cast<int32_t>(w);
      } else {
        ZLString lower = LowerAscii(weightText);
        weight = (lower.find(u"bold") != ZLString::npos || lower.find(u"demi") != ZLString::npos) ? 700 : 400;
      }
    }
    ZLString italic;
    // The italic value is lowered before the check, so "TRUE" is kept as "true"; when the
    // attribute is absent, the record gets an empty string.
    if (!italicText.empty()) {
      italic = LowerAscii(italicText);
      if (italic != u"true" && italic != u"false") Raise(u"Invalid <alias italic> value : " + italic);
    }
    FontAliasRecord record;
    record.fontFile = fontFile;
    record.familyName = Dual(family);
    record.weight = weight;
    record.italic = Dual(italic);
    record.entry = entry;
    Folder().AddAlias(record);
    NoChildren(kAlias);
  }

  void ReadNameProcessingMode() {
    ZLString mode = Attr(u"mode");
    // These comparisons are case-sensitive: "Default" is raised as invalid.
    if (mode.empty() || mode == u"default") db_.scanAfm = 1;
    else if (mode == u"windows-name") db_.scanAfm = 0;
    else Raise(u"Invalid <name-processing-mode mode> value : " + mode);
    NoChildren(kNameProcessingMode);
  }

  void ReadWindowsRegistry() {
    ZLString reference = Required(u"reference", u"Empty attribute : <windows-registry reference>");
    // Only a value other than exactly "enable" changes the database; "enable" leaves
    // `useRegistryLists` as it was.
    if (reference != u"enable") db_.useRegistryLists = 0;
    NoChildren(kWindowsRegistry);
  }

  void ReadEudcProcessing() {
    ZLString mapping = Required(u"mapping", u"Empty attribute : <eudc-processing mapping>");
    // As with the registry setting, "enable" leaves `useEudc` unchanged, and any other value turns
    // it off.
    if (mapping != u"enable") db_.useEudc = 0;
    Children(kEudcProcessing, [&](const ZLName& tag) {
      if (tag == kEudcRange) ReadEudcRange();
      else if (tag == kEudcSystemDefault) ReadEudcSystemDefault();
      else if (tag == kEudcMap) ReadEudcMap();
      else return false;
      return true;
    });
  }

  void ReadEudcRange() {
    ZLString start = Attr(u"start"), end = Attr(u"end");
    // A range with an empty bound stores nothing but is still read to its end tag.
    if (!start.empty() && !end.empty()) db_.AddEudcRange(Dual(start), Dual(end));
    NoChildren(kEudcRange);
  }

  void ReadEudcSystemDefault() {
    ZLString path = Required(u"file-path", u"Empty attribute : <eudc-system-default file-path>");
    db_.SetSystemDefaultEudcFont(Dual(path));
    NoChildren(kEudcSystemDefault);
  }

  void ReadEudcMap() {
    ZLString family = Required(u"family-name", u"Empty attribute : <eudc-map filepath>");
    ZLString path = Required(u"file-path", u"Empty attribute : <eudc-map file-path>");
    db_.AddEudcMapEntry(Dual(family), Dual(path));
    NoChildren(kEudcMap);
  }

  CFS_FontDatabase& db_;
  ZLXmlParser& p_;
  const ZLName kFontFolder = Name(u"font-folder");
  const ZLName kGlyphList = Name(u"glyph-list");
  const ZLName kSkipGlyphNameMapping = Name(u"skip-glyphname-mapping");
  const ZLName kFontExclude = Name(u"font-exclude");
  const ZLName kFontAlias = Name(u"font-alias");
  const ZLName kAlias = Name(u"alias");
  const ZLName kNameProcessingMode = Name(u"name-processing-mode");
  const ZLName kWindowsRegistry = Name(u"windows-registry");
  const ZLName kEudcProcessing = Name(u"eudc-processing");
  const ZLName kEudcRange = Name(u"eudc-range");
  const ZLName kEudcSystemDefault = Name(u"eudc-system-default");
  const ZLName kEudcMap = Name(u"eudc-map");
};

}  // namespace

// Events before the first start tag are skipped, and a document with no element at all succeeds
// with nothing read. The first element must be font-config. Reading stops at its end tag, so
// nothing after the root element is read.
int CFS_FontDatabase::ReadFontConfig() {
  try {
    ZLPtr<ZLXmlParser> parser = ZLXmlUtil::createXmlParser();
    parser->open(ZLString(configPath.view()), ZLEmptyString::EMPTY_VALUE, ZLEmptyString::EMPTY_VALUE);
    FontConfigReader reader(*this, *parser);
    for (;;) {
      int event = parser->next();
      if (event == ZLXmlParser::END_DOCUMENT) return 0;
      if (event == ZLXmlParser::START_TAG) break;
    }
    if (parser->getName() != reader.kFontConfig)
      FontConfigReader::Raise(FontConfigReader::MakeTagMessage(u"Unexpected start tag : ", parser->getName()));
    reader.ReadFontConfigElement();
    return 0;
  } catch (const ZLError& e) {
    // A file the parser cannot read is a faulty configuration file as much as a wrong
    // element is: one code for both, the parser's words in the message.
    errorCode = kConfigError;
    SetMessage(CFS_DualString(std::u16string_view(e.getMessage())));
    // A file the system could not open or read is no faulty file: its reason is kept.
    if (e.getSystemError() != 0) unreadFile = {e.getSystemError(), configPath.GetNarrow() ? configPath.GetNarrow() : ""};
    return 1;
  } catch (const std::bad_alloc&) {
    // Running out of memory gets its own code rather than kConfigError, and `unreadFile` is not
    // set.
    errorCode = FS_ERR_READ;
    SetMessage(CFS_DualString(u"ZU_FONT_CONFIGFILE Out of memory!"));
    return 1;
  }
}

}  // namespace zuf
