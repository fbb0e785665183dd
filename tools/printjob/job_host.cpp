#include "job_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <vector>

#include <unicode/ubidi.h>
#include <unicode/ushape.h>

#include "bmp_file.h"
#include "raster_page.h"
#include "win/errors.h"
#include "win/module.h"
#include "win/private_folder.h"
#include "win/registry.h"
#include "win/text.h"

namespace printjob {

namespace {

// The system's words for the engine's codes of a file that could not be used, said beside
// the code: ": Too many open files".
std::string LastErrorReason(uint32_t code) {
  static constexpr struct {
    uint32_t code;
    int error;
  } kReasons[] = {{ENG_ERROR_FILE_NOT_FOUND, ENOENT},
                  {ENG_ERROR_TOO_MANY_OPEN_FILES, EMFILE},
                  {ENG_ERROR_ACCESS_DENIED, EACCES},
                  {ENG_ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
                  {ENG_ERROR_READ_FAULT, EIO}};
  for (const auto& r : kReasons)
    if (r.code == code) return std::string(": ") + std::strerror(r.error);
  return "";
}

// Lines printed so far, so that a failing statement that said nothing gets its line.
long said = 0;

// An engine object just made: the engine makes none only when memory ran out, and a
// statement that went on without it would draw less than it asked.
template <typename T>
T* Made(T* object) {
  if (!object) throw std::bad_alloc();
  return object;
}

// The save dialog of the last document start was cancelled: every hook of that document
// fails for that reason, whatever error the engine holds.
bool save_cancelled = false;

// The driver whose record of its document explains a failed hook.
void* reporting_driver = nullptr;

// While the later statements of a failed document or run are played, their lines are held:
// a statement that fails too is counted, not said, and one that succeeds says its lines.
bool holding = false;
std::string held;

// The last line said, and the run's first failure as its line says it.
char last_said[2048];
std::string first_failure;

__attribute__((format(printf, 1, 2))) void say(const char* format, ...) {
  ++said;
  va_list args;
  va_start(args, format);
  std::vsnprintf(last_said, sizeof last_said, format, args);
  va_end(args);
  if (holding) held += last_said;
  else Print("%s", last_said);
}

const char16_t kDriverKey[] = u"SOFTWARE\\NORVANE\\Foliant\\2.0\\";

// What a statement's failure costs: the statement alone (the job goes on as if it were not
// there), the document (the driver ends it, and it is not written), or the run (no device
// to draw on). The order is the reach.
enum class Cost { kStatement, kDocument, kRun };

// One device of the driver: its record, its surface and the engine's device.
struct Device {
  HDEV hdev = nullptr;
  DHPDEV pdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
};

struct Pen {
  uint32_t colour = 0;  // RGB, red low
  float width = 0;
  std::vector<FLOAT_LONG> style;
  uint32_t cap = ENDCAP_ROUND, join = JOIN_ROUND;
};

// The style steps the engine hands for a pen: a pen of one pixel or less takes the
// style's steps in device pixels; a wider one takes them in its widths, so its dashes
// grow with it, and with caps other than flat each dash gives a width to its gap, so the
// caps, reaching half a width past each end of a dash, leave the style's gaps open.
std::vector<FLOAT_LONG> PenStyle(const std::vector<float>& thin, const std::vector<float>& wide, float width,
                                 uint32_t cap) {
  std::vector<FLOAT_LONG> style;
  if (!(width > 1)) {
    for (float v : thin) style.push_back(FLOAT_LONG{v});
    return style;
  }
  const float cap_share = cap == ENDCAP_BUTT ? 0 : width;
  for (size_t i = 0; i < wide.size(); ++i)
    style.push_back(FLOAT_LONG{wide[i] * width + (i % 2 ? cap_share : -cap_share)});
  return style;
}

uint32_t parse_rgb(const std::string& hex) {
  const uint32_t v = uint32_t(std::stoul(hex, nullptr, 16));  // RRGGBB as written
  return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

uint32_t device_colour(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Numbers of a statement; one that does not fit its field fails the statement as a
// word that is not a number does.
int32_t to_int(const std::string& w) {
  const long long v = std::stoll(w);
  if (v < INT32_MIN || v > INT32_MAX) throw std::out_of_range("number out of range: " + w);
  return int32_t(v);
}

// Device pixels as the engine's 28.4 fixed point.
FIX to_fix(double v) {
  if (!(std::fabs(v) < double(INT32_MAX) / 16)) throw std::out_of_range("coordinate out of range");
  return FIX(std::lround(v * 16));
}

POINTFIX fix(double x, double y) { return POINTFIX{to_fix(x), to_fix(y)}; }

void set_field(char16_t* field, const std::string& value) {
  const std::u16string v = win::ToUtf16(value);
  std::fill_n(field, 32, u'\0');
  std::copy_n(v.begin(), std::min<size_t>(v.size(), 31), field);
}

// The text as the engine hands it to the driver for display: Arabic letters in their
// joined forms and right-to-left runs in visual order.
std::u16string DisplayOrder(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string shaped(text.size() * 2 + 1, u'\0');
  const int32_t n = u_shapeArabic(text.data(), int32_t(text.size()), shaped.data(), int32_t(shaped.size()),
                                  U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL, &status);
  if (U_FAILURE(status)) return text;
  shaped.resize(size_t(n));
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
  std::u16string visual(shaped.size(), u'\0');
  ubidi_setPara(bidi.get(), shaped.data(), n, UBIDI_DEFAULT_LTR, nullptr, &status);
  const int32_t m = ubidi_writeReordered(bidi.get(), visual.data(), n, UBIDI_DO_MIRRORING, &status);
  if (U_FAILURE(status)) return shaped;
  visual.resize(size_t(m));
  return visual;
}

// A hatch or pattern brush's bitmap, colours and translation, alive while the brush is
// the current one.
struct PatternSource {
  HSURF bitmap = nullptr;
  HPALETTE palette = nullptr;
  XLATEOBJ* xlate = nullptr;
  uint32_t hatch = 6;
  std::unique_ptr<BmpImage> image;
  PatternSource() = default;
  PatternSource(const PatternSource&) = delete;
  PatternSource& operator=(const PatternSource&) = delete;
  ~PatternSource() {
    if (xlate) EngDeleteXlate(xlate);
    if (!image && bitmap) EngDeleteSurface(bitmap);
    if (!image && palette) EngDeletePalette(palette);
  }
};

// A bitmap statement's source: the BMP file read, its surface locked and its colours
// translated, released in that order's reverse when the statement ends.
struct LockedBitmap {
  BmpImage image;
  SURFOBJ* source = nullptr;
  XLATEOBJ* xlate = nullptr;
  RECTL whole{0, 0, 0, 0};
  LockedBitmap() = default;
  LockedBitmap(const LockedBitmap&) = delete;
  LockedBitmap& operator=(const LockedBitmap&) = delete;
  ~LockedBitmap() {
    if (xlate) EngDeleteXlate(xlate);
    if (source) EngUnlockSurface(source);
  }
  bool Open(const std::string& path, std::string& error) {
    if (!ReadBmpFile(path, image, error)) return false;
    source = EngLockSurface(image.bitmap);
    xlate = EngCreateXlate(image.palette, nullptr);
    whole = RECTL{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
    return true;
  }
};

}  // namespace

struct HostState {
  HostOptions options;
  win::Module driver = nullptr;
  DRVENABLEDATA enable{};
  bool driver_enabled = false;
  PRINTER_HANDLE printer = nullptr;
  std::string printer_name = "PDF Printer";
  DEVMODEW caller_devmode{};
  bool have_devmode = false;
  Device device;
  PATHOBJ* path = nullptr;
  CLIPOBJ* clip = nullptr;
  Pen pen;
  bool have_brush = true;
  uint32_t brush_rgb = 0;
  FONTOBJ* font = nullptr;  // one of `fonts`
  // The fonts the font statements made, each kept for a later statement that asks for the
  // same face, size, angle and simulations, as the system keeps a font it has realised: a
  // face met again is neither opened nor read again. At most kFontsKept are kept.
  struct FontKey {
    std::string file;
    uint32_t face = 0, size = 0, angle = 0, flags = 0;  // size and angle: a float's bits
    bool operator<(const FontKey& o) const {
      return std::tie(file, face, size, angle, flags) < std::tie(o.file, o.face, o.size, o.angle, o.flags);
    }
  };
  static constexpr size_t kFontsKept = 256;
  std::map<FontKey, FONTOBJ*> fonts;
  // Keeps `made` as the font of `key` and makes it current; when kFontsKept are kept, the
  // others but the current one are let go first.
  void KeepFont(FontKey key, FONTOBJ* made) {
    if (fonts.size() >= kFontsKept) {
      for (auto it = fonts.begin(); it != fonts.end();) {
        if (it->second == font) {
          ++it;
        } else {
          EngHostDeleteFont(it->second);
          it = fonts.erase(it);
        }
      }
    }
    try {
      fonts.emplace(std::move(key), made);
    } catch (...) {
      EngHostDeleteFont(made);
      throw;
    }
    font = made;
  }
  // Each face file's (and face's) units per em, as its last font statement found them.
  std::map<std::pair<std::string, uint32_t>, uint16_t> units_per_em;
  uint32_t batch = 0;  // positions per batch of a string; 0: all at once
  std::u16string units;  // a text statement's, kept for the next one's storage
  int32_t dpi = 0;
  std::unique_ptr<PatternSource> pattern;  // the fill brush when it is not solid
  RasterPage raster;
  int page_number = 0;
  bool document_started = false;
  bool document_ended = false;       // a DrvEndDoc of a started document succeeded
  bool document_open = false;        // a document was started and not yet ended or closed
  int documents_closed = 0;          // documents ended, or closed with their device
  bool save_cancelled_last = false;  // the last document start was a cancelled save dialog
  bool log_note_said = false;        // the run was told that its job has no log
  // Why the job's choice of settings file could not be recorded; empty when it was. The
  // driver is told before each document starts, which it refuses while this is set.
  std::string settings_failure;
  // The failure whose consequences the later statements share: a document the driver
  // ended (its start refused, a hook that failed it) until the next document or device, or
  // the run (no printer, no device) until a device statement succeeds. Later statements
  // that fail within it are counted, from line `quiet_first` to `quiet_last`.
  int documents = 0;          // documents the job started or tried to
  std::string document_name;  // the last of them, while its statements are played
  Cost failed_scope = Cost::kStatement;
  int failed_line = 0, quiet_failures = 0, quiet_first = 0, quiet_last = 0;
  bool out_of_memory = false;  // a statement ran out of memory: no further one is played

  // The open document, if any, has been ended or closed with its device: put in place
  // or not, its log is the driver's last.
  void close_document() {
    if (document_open) ++documents_closed;
    document_open = false;
  }

  // The fill brush: solid, or the hatch or pattern brush (its colour unknown, as the
  // engine reports non-solid brushes).
  BRUSHOBJ* fill_brush() const {
    if (pattern)
      return Made(EngCreatePatternBrush(device.so, pattern->bitmap, pattern->hatch, pattern->xlate, 0xFFFFFFFF));
    return Made(EngCreateSolidBrush(device_colour(brush_rgb), brush_rgb));
  }

  template <typename Fn>
  Fn hook(uint32_t index) const {
    return reinterpret_cast<Fn>(EngHostGetHook(device.hdev, index));
  }
  std::string path_of(const std::string& name) const {
    if (!name.empty() && name[0] == '/') return name;
    return options.job_folder + "/" + name;
  }
};

JobHost::JobHost(HostOptions options) : state_(std::make_unique<HostState>()) {
  state_->options = std::move(options);
  state_->clip = Made(EngCreateClip());
  state_->path = Made(EngCreatePath());
}

bool JobHost::DocumentStarted() const { return state_->document_started; }
bool JobHost::DocumentEnded() const { return state_->document_ended; }
bool JobHost::SaveCancelled() const { return state_->save_cancelled_last; }
bool JobHost::DocumentOpen() const { return state_->document_open; }
int JobHost::DocumentsClosed() const { return state_->documents_closed; }
bool JobHost::OutOfMemory() const { return state_->out_of_memory; }

void JobHost::StopForMemory() {
  HostState& st = *state_;
  st.out_of_memory = true;
  // The open document is cancelled, as the system cancels the job of a program that ends:
  // the file at its path stays as it was.
  if (st.device.pdev && st.document_open) {
    EngHostSetAbort(st.device.hdev, 1);
    st.hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(st.device.so, 0);
  }
}
DocumentResult JobHost::LastDocument() const { return QueryDocumentResult(state_->driver); }

namespace {

void report(const Statement& s, const char* hook, long result) {
  if (result) {
    say("%d: %s -> %ld\n", s.line, hook, result);
    return;
  }
  if (save_cancelled) {
    say("%d: %s -> 0 (save cancelled: no PDF written)\n", s.line, hook);
    return;
  }
  // The driver's reason for the document's failure says more than the engine's last
  // error, which a failed document's hooks leave as any earlier call set it.
  const DocumentResult document = reporting_driver ? QueryDocumentResult(reporting_driver) : DocumentResult();
  if (!document.reason.empty())
    say("%d: %s -> 0 (%s%s)\n", s.line, hook, document.state == kDocumentNotWritten ? "no document: " : "",
        document.reason.c_str());
  else
    say("%d: %s -> 0 (last error %u%s)\n", s.line, hook, unsigned(EngGetLastError()),
        LastErrorReason(EngGetLastError()).c_str());
}

// A document hook's result; a refused document says why, as the driver tells it.
void report_document(const Statement& s, const char* hook, int ok, void* driver) {
  const DocumentResult result = ok || save_cancelled ? DocumentResult() : QueryDocumentResult(driver);
  if (result.state == kDocumentNotWritten && !result.reason.empty())
    say("%d: %s -> 0 (%s)\n", s.line, hook, result.reason.c_str());
  else
    report(s, hook, ok);
}

bool set_registry(bool machine, const std::string& name, const std::string& value) {
  win::RegKeyHolder key;
  if (win::RegCreateKey(machine ? win::Hive::kLocalMachine : win::Hive::kCurrentUser, kDriverKey,
                        key.out()))
    return false;
  return win::RegSetStringA(key.get(), name.c_str(), value.c_str()) == 0;
}

// Why the registry file was not read or written: the rule the file or its lock broke (a
// FIFO there, another user's file or link), else as the system told it.
std::string registry_failure() {
  const int error = errno;
  const std::string read = win::RegistryReadFailure();
  const char* file = std::getenv("PP_REGISTRY_FILE");
  std::string why = file ? win::WhyNamedFileRefused(file, false) : "";
  if (why.empty() && file) why = win::WhyNamedFileRefused(std::string(file) + ".lock", true);
  if (why.empty() && !read.empty()) return "cannot read the registry file " + read;
  return std::string("cannot write the registry file") + (file ? std::string(" ") + file : std::string()) + " (" +
         (why.empty() ? std::strerror(error) : why) + ")";
}

// A value under the driver's registry key into `value` (empty when unset); false when the
// registry file cannot be read.
bool read_driver_value(bool machine, const std::string& name, std::string* value) {
  *value = ReadDriverValue(machine, name);
  return value->empty() ? win::RegistryReadFailure().empty() : true;
}

}  // namespace

DocumentResult QueryDocumentResult(void* driver) {
  DocumentResult result;
  using QueryFn = int (*)(char*, size_t, char*, size_t);
  if (auto query = win::GetProc<QueryFn>(driver, "PbGetDocumentResult")) {
    char path[4096] = {}, reason[1024] = {};
    result.state = query(path, sizeof path, reason, sizeof reason);
    result.path = path;
    result.reason = reason;
  }
  using ReplacedFn = int (*)();
  if (auto replaced = win::GetProc<ReplacedFn>(driver, "PbDocumentReplacedFile")) result.replaced_file = replaced() != 0;
  using PlacedFn = int (*)(uint64_t*, uint64_t*);
  if (auto placed = win::GetProc<PlacedFn>(driver, "PbGetPlacedDocument"))
    result.placed_known = placed(&result.placed_device, &result.placed_inode) != 0;
  using FacesFn = size_t (*)(char*, size_t);
  if (auto faces = win::GetProc<FacesFn>(driver, "PbGetReplacedFaces")) {
    std::string text(faces(nullptr, 0), '\0');
    faces(text.data(), text.size());
    text.resize(std::strlen(text.c_str()));
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      result.replaced_faces.push_back(text.substr(at, end - at));
  }
  return result;
}

bool DocumentResult::PathLeadsToPlacedFile() const {
  struct stat st {};
  return state == kDocumentPlaced && placed_known && !path.empty() && stat(path.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode) && st.st_uid == geteuid() && uint64_t(st.st_dev) == placed_device &&
         uint64_t(st.st_ino) == placed_inode;
}

bool AutomationReportsLost(void* driver) {
  using NoteFn = size_t (*)(char*, size_t);
  auto note = win::GetProc<NoteFn>(driver, "PbGetAutomationNote");
  return note && note(nullptr, 0) > 1;
}

std::string JobLogLoss(void* driver) {
  using LossFn = size_t (*)(char*, size_t);
  auto loss = win::GetProc<LossFn>(driver, "PbGetLogLoss");
  char text[2048] = {};
  if (loss) loss(text, sizeof text);
  return text;
}

std::string ReadDriverValue(bool machine, const std::string& name) {
  win::RegKeyHolder key;
  char value[1024] = {};
  if (win::RegOpenKey(machine ? win::Hive::kLocalMachine : win::Hive::kCurrentUser, kDriverKey,
                      key.out()) ||
      win::RegQueryStringA(key.get(), name.c_str(), value, sizeof value, nullptr))
    return "";
  return value;
}

namespace {

// One statement being played: the host's state, the statement, and the checks its
// arguments share.
struct Call {
  HostState& st;
  const Statement& s;
  std::string_view arguments;  // as the statement's table row gives them
  const std::vector<std::string>& w = s.words;
  // Compared as a view, most verbs are told apart by their length alone.
  const std::string_view verb = s.verb;

  bool need(size_t n) const {
    if (w.size() < n) {
      // A quote left open took the words after it.
      if (s.unclosed >= 0)
        say("%d: %s: the quoted name %s has no closing quote\n", s.line, s.verb.c_str(), w[size_t(s.unclosed)].c_str());
      else
        say("%d: %s needs %zu arguments: %s %.*s\n", s.line, s.verb.c_str(), n, s.verb.c_str(), int(arguments.size()),
            arguments.data());
      return false;
    }
    return true;
  }
  bool fail(const std::string& why) const {
    say("%d: %s: %s\n", s.line, s.verb.c_str(), why.c_str());
    return false;
  }
  // The file name of word `i` (quoted when it holds spaces, FORMAT.md), resolved against
  // the job's folder; a quote left open fails the statement.
  bool file_word(size_t i, std::string& path) const {
    if (s.unclosed == int(i)) return fail("the quoted name " + w[i] + " has no closing quote");
    path = st.path_of(w[i]);
    return true;
  }
  bool need_device() const {
    if (!st.device.so) say("%d: %s before enable\n", s.line, s.verb.c_str());
    return st.device.so != nullptr;
  }
  // Opens the bitmap file the first word names; a failure is said on the statement's line.
  bool open_bitmap(LockedBitmap& bmp) {
    std::string error, file;
    if (!file_word(0, file)) return false;
    if (bmp.Open(file, error)) return true;
    say("%d: %s\n", s.line, error.c_str());
    return false;
  }

  bool Printer();
  bool DeviceName();
  bool Registry();
  bool Settings();
  bool Devmode();
  bool Enable();
  bool Disable();
  bool Abort();
  bool StartDoc();
  bool Page();
  bool EndDoc();
  bool Pen();
  bool Brush();
  bool Move();
  bool PathPoints();
  bool Close();
  bool Clip();
  bool Draw();
  bool Rect();
  bool Font();
  bool Batch();
  bool Text();
  bool Bitmap();
  bool AlphaBlend();
  bool Gradient();
  bool CopyBits();
  bool DrawEscape();
  bool Escape();
};

bool Call::Printer() {
  if (!need(1)) return false;
  std::string description;
  if (!file_word(0, description)) return false;
  if (w[0] == "default") {
    char path[1024];
    errno = 0;
    if (SpWriteDefaultPrinter(st.options.work_folder.c_str(), path, sizeof path)) {
      const int error = errno;
      return fail("cannot write the default printer into " + st.options.work_folder +
                  (error ? std::string(": ") + std::strerror(error) : std::string()));
    }
    description = path;
  }
  if (st.printer) SpClosePrinter(st.printer);
  st.printer = nullptr;
  const uint32_t rc = SpOpenPrinter(description.c_str(), &st.printer);
  const int error = errno;
  // A file there that could not be read is said with the system's reason, or the
  // gate's: the code alone would not tell a full table of files from a damaged disk.
  std::string why;
  if (rc != 0 && rc != win::kErrorFileNotFound && rc != win::kErrorInvalidData) {
    why = win::WhyNamedFileRefused(description, false);
    if (why.empty()) why = std::strerror(error);
  }
  say("%d: printer %s -> %u%s\n", s.line, description.c_str(), rc, why.empty() ? "" : (" (" + why + ")").c_str());
  return rc == 0;
}

bool Call::DeviceName() {
  st.printer_name = s.rest;
  return true;
}

bool Call::Registry() {
  if (!need(2)) return false;
  if (w[0] != "machine" && w[0] != "user") return fail("the hive is machine or user, not " + w[0]);
  const size_t at = s.rest.find(w[1], w[0].size()) + w[1].size();
  const std::string value = at < s.rest.size() ? s.rest.substr(s.rest.find_first_not_of(' ', at)) : "";
  return set_registry(w[0] == "machine", w[1], value) || fail(registry_failure());
}

bool Call::Settings() {
  if (!need(1)) return false;
  // A quoted name is the one word; an unquoted one is the rest of the line.
  const bool quoted = s.rest[0] == '"';
  if (quoted && s.unclosed == 0) return fail("the quoted name " + w[0] + " has no closing quote");
  const std::string& given = quoted ? w[0] : s.rest;
  // A choice that cannot be recorded stops the next document as a named file that is not
  // there does: the driver is told why before the document starts, and refuses it, rather
  // than write it with the defaults (no password, no watermark).
  st.settings_failure.clear();
  std::string folder;
  if (!read_driver_value(true, "PdfDllPath", &folder) || !set_registry(false, "PDFSettingTempFN", given)) {
    st.settings_failure = "the job's settings file " + given + " is not set: " + registry_failure();
    return fail(registry_failure());
  }
  // The driver looks in the product folder's Settings, then its CustomSettings: a name
  // found in neither is said here, at its line, and set all the same, so that the driver
  // stops the document that would be written without it (a password among its options).
  std::replace(folder.begin(), folder.end(), '\\', '/');
  std::string name = given;
  std::replace(name.begin(), name.end(), '\\', '/');
  // Looked for as the driver looks: a file this user cannot even look for (a folder it may
  // not enter, a disk that fails) may be there, and the driver stops the document saying why.
  const auto absent = [](const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
    return !S_ISREG(info.st_mode);
  };
  if (absent(folder + "Settings/" + name) && absent(folder + "CustomSettings/" + name))
    return fail("no settings file " + given + " in " + folder + "Settings/ or " + folder +
                "CustomSettings/: a document started with it is not written");
  return true;
}

bool Call::Devmode() {
  if (!need(2)) return false;
  DEVMODEW& dm = st.caller_devmode;
  if (!st.have_devmode) {
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEW);
    st.have_devmode = true;
  }
  static const std::map<std::string, std::pair<int16_t DEVMODEW::*, uint32_t>> fields = {
      {"orientation", {&DEVMODEW::dmOrientation, DM_ORIENTATION}},
      {"papersize", {&DEVMODEW::dmPaperSize, DM_PAPERSIZE}},
      {"paperlength", {&DEVMODEW::dmPaperLength, DM_PAPERLENGTH}},
      {"paperwidth", {&DEVMODEW::dmPaperWidth, DM_PAPERWIDTH}},
      {"scale", {&DEVMODEW::dmScale, DM_SCALE}},
      {"copies", {&DEVMODEW::dmCopies, DM_COPIES}},
      {"printquality", {&DEVMODEW::dmPrintQuality, DM_PRINTQUALITY}},
      {"color", {&DEVMODEW::dmColor, DM_COLOR}},
  };
  if (w[0] == "formname") {
    set_field(dm.dmFormName, w[1]);
    dm.dmFields |= DM_FORMNAME;
    return true;
  }
  const auto f = fields.find(w[0]);
  if (f == fields.end()) return fail("unknown field " + w[0]);
  dm.*(f->second.first) = int16_t(to_int(w[1]));
  dm.dmFields |= f->second.second;
  return true;
}

bool Call::Enable() {
  if (!st.printer) {
    say("%d: %s without a printer\n", s.line, s.verb.c_str());
    return false;
  }
  // A reset needs a device to replace; refused before a new one is made, so nothing leaks.
  if (verb == "reset" && !st.device.pdev) {
    say("%d: reset without a device\n", s.line);
    return false;
  }
  if (!st.driver_enabled) {
    const std::string lib = st.options.driver_file.empty() ? st.options.product_folder + "/libprintbridge.so"
                                                           : st.options.driver_file;
    st.driver = win::LoadLibrary(lib.c_str());
    reporting_driver = st.driver;
    auto entry = win::GetProc<PFN_DrvEnableDriver>(st.driver, "DrvEnableDriver");
    if (!entry) {
      say("%d: cannot load %s\n", s.line, lib.c_str());
      return false;
    }
    const int ok = entry(ENG_DDI_VERSION, sizeof(DRVENABLEDATA), &st.enable);
    report(s, "DrvEnableDriver", ok);
    if (!ok) return false;
    st.driver_enabled = true;
  }
  Device next;
  next.hdev = EngHostCreateDevice(&st.enable);
  GDIINFO caps{};
  DEVINFO info{};
  std::u16string name = win::ToUtf16(st.printer_name);
  auto enable_pdev = reinterpret_cast<PFN_DrvEnablePDEV>(EngHostGetHook(next.hdev, INDEX_DrvEnablePDEV));
  next.pdev = enable_pdev(st.have_devmode ? &st.caller_devmode : nullptr, nullptr, 0, nullptr,
                          sizeof caps, &caps, sizeof info, &info, next.hdev, name.data(),
                          st.printer);
  report(s, "DrvEnablePDEV", next.pdev != nullptr);
  if (!next.pdev) {
    EngHostDeleteDevice(next.hdev);
    return false;
  }
  reinterpret_cast<PFN_DrvCompletePDEV>(EngHostGetHook(next.hdev, INDEX_DrvCompletePDEV))(next.pdev, next.hdev);
  EngHostSetDriverDevice(next.hdev, next.pdev);
  say("%d: device %u x %u pixels, %u dpi, aspect %u\n", s.line, caps.ulHorzRes, caps.ulVertRes,
      caps.ulLogPixelsX, caps.ulAspectXY);
  st.dpi = int32_t(caps.ulAspectX);
  // The old device ends when the new one takes its place: after the reset hook, or,
  // for a second enable, as the engine ends a device context the application dropped.
  auto end_old_device = [&] {
    if (st.device.so) EngUnlockSurface(st.device.so);
    st.hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(st.device.pdev);
    st.hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(st.device.pdev);
    EngHostDeleteDevice(st.device.hdev);
  };
  if (verb == "reset") {
    auto reset = st.hook<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    const int ok = reset(st.device.pdev, next.pdev);
    report(s, "DrvResetPDEV", ok);
    end_old_device();
  } else if (st.device.pdev) {
    end_old_device();
    st.close_document();
  }
  st.device = next;
  st.device.surface = st.hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(st.device.pdev);
  report(s, "DrvEnableSurface", st.device.surface != nullptr);
  if (!st.device.surface) return false;
  st.device.so = EngLockSurface(st.device.surface);
  return true;
}

bool Call::Disable() {
  if (!st.device.pdev) return fail("no device to disable");
  if (st.device.so) EngUnlockSurface(st.device.so);
  st.hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(st.device.pdev);
  say("%d: DrvDisableSurface\n", s.line);
  st.hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(st.device.pdev);
  say("%d: DrvDisablePDEV\n", s.line);
  st.hook<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver)();
  say("%d: DrvDisableDriver\n", s.line);
  EngHostDeleteDevice(st.device.hdev);
  st.device = Device{};
  st.driver_enabled = false;
  st.close_document();
  return true;
}

bool Call::Abort() {
  if (!need_device()) return false;
  EngHostSetAbort(st.device.hdev, 1);
  return true;
}

bool Call::StartDoc() {
  if (!need_device()) return false;
  st.document_name = s.rest.empty() ? "Untitled" : s.rest;
  ++st.documents;
  std::u16string name = win::ToUtf16(st.document_name);
  // The driver refuses the document while the job's choice of settings is not recorded.
  using SettingsFailureFn = void (*)(const char*);
  if (auto tell = win::GetProc<SettingsFailureFn>(st.driver, "PbSetSettingsFailure"))
    tell(st.settings_failure.c_str());
  EngSetLastError(0);
  const int ok = st.hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(st.device.so, name.data(), 1);
  save_cancelled = !ok && EngGetLastError() == ENG_ERROR_CANCELLED;
  st.save_cancelled_last = save_cancelled;
  report_document(s, "DrvStartDoc", ok, st.driver);
  if (ok) st.document_started = st.document_open = true;
  // A job that cannot log says so once a run: where the log would have gone and why.
  using NoteFn = size_t (*)(char*, size_t);
  if (auto note = win::GetProc<NoteFn>(st.driver, "PbGetLogNote"); ok && note && !st.log_note_said) {
    char text[2048] = {};
    note(text, sizeof text);
    if (text[0]) say("printjob: no job log: %s\n", text);
    st.log_note_said = text[0] != '\0';
  }
  return ok != 0;
}

bool Call::Page() {
  if (!need_device()) return false;
  const bool start = verb == "startpage";
  if (start && !st.options.raster_folder.empty())
    st.raster.Begin(st.device.so->sizlBitmap.cx, st.device.so->sizlBitmap.cy);
  using PageHook = int (*)(SURFOBJ*);
  const int ok = st.hook<PageHook>(start ? INDEX_DrvStartPage : INDEX_DrvSendPage)(st.device.so);
  report(s, start ? "DrvStartPage" : "DrvSendPage", ok);
  std::string why;
  if (!start && st.raster.Active() &&
      !st.raster.WritePpm(st.options.raster_folder + "/page-" + std::to_string(++st.page_number) + ".ppm", &why)) {
    st.raster.End();
    say("%d: the raster page is not written: %s\n", s.line, why.c_str());
    return false;
  }
  return ok != 0;
}

bool Call::EndDoc() {
  if (!need_device()) return false;
  const int ok = st.hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(st.device.so, 0);
  report_document(s, "DrvEndDoc", ok, st.driver);
  if (ok && st.document_started && !save_cancelled) st.document_ended = true;
  if (ok) st.close_document();
  return ok != 0;
}

bool Call::Pen() {
  if (!need(2)) return false;
  st.pen = {};
  st.pen.colour = parse_rgb(w[0]);
  st.pen.width = std::stof(w[1]);
  // Each style's steps for a pen of one pixel (device pixels) and for a wider pen (pen
  // widths), as the engine hands a cosmetic and a geometric pen's.
  struct Steps {
    std::vector<float> thin, wide;
  };
  static const std::map<std::string, Steps> styles = {
      {"solid", {}},
      {"dash", {{18, 6}, {3, 1}}},
      {"dot", {{3, 3}, {1, 1}}},
      {"dashdot", {{9, 6, 3, 6}, {3, 1, 1, 1}}},
      {"dashdotdot", {{9, 3, 3, 3, 3, 3}, {3, 1, 1, 1, 1, 1}}}};
  const Steps* steps = nullptr;
  for (size_t i = 2; i < w.size(); ++i) {
    if (const auto it = styles.find(w[i]); it != styles.end()) steps = &it->second;
    else if (w[i] == "round-cap") st.pen.cap = ENDCAP_ROUND;
    else if (w[i] == "square-cap") st.pen.cap = ENDCAP_SQUARE;
    else if (w[i] == "flat-cap") st.pen.cap = ENDCAP_BUTT;
    else if (w[i] == "round-join") st.pen.join = JOIN_ROUND;
    else if (w[i] == "bevel-join") st.pen.join = JOIN_BEVEL;
    else if (w[i] == "miter-join") st.pen.join = JOIN_MITER;
    else return fail("unknown pen word " + w[i]);
  }
  if (steps) st.pen.style = PenStyle(steps->thin, steps->wide, st.pen.width, st.pen.cap);
  return true;
}

bool Call::Brush() {
  if (!need(1)) return false;
  st.pattern.reset();
  if (w[0] == "pattern" || w[0] == "hatch") {
    auto source = std::make_unique<PatternSource>();
    if (w[0] == "pattern") {
      if (!need(2)) return false;
      source->image = std::make_unique<BmpImage>();
      std::string error, file;
      if (!file_word(1, file)) return false;
      if (!ReadBmpFile(file, *source->image, error)) {
        say("%d: %s\n", s.line, error.c_str());
        return false;
      }
      source->bitmap = source->image->bitmap;
      source->xlate = EngCreateXlate(source->image->palette, nullptr);
    } else {
      if (!need(3)) return false;
      source->hatch = uint32_t(to_int(w[1]));
      if (source->hatch > 5) return fail("hatch styles are 0 to 5");
      source->bitmap = MakeHatchBitmap(source->hatch);
      const uint32_t colours[2] = {device_colour(parse_rgb(w[2])), 0xFFFFFF};
      source->palette = Made(EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0));
      source->xlate = EngCreateXlate(source->palette, nullptr);
    }
    st.pattern = std::move(source);
    st.have_brush = true;
    return true;
  }
  st.have_brush = w[0] != "none";
  if (st.have_brush) st.brush_rgb = parse_rgb(w[0]);
  return true;
}

bool Call::Move() {
  if (!need(2)) return false;
  return PATHOBJ_bMoveTo(st.path, fix(std::stod(w[0]), std::stod(w[1])));
}

bool Call::PathPoints() {
  if (w.empty() || w.size() % 2) return fail("needs pairs of coordinates");
  std::vector<POINTFIX> points;
  for (size_t i = 0; i < w.size(); i += 2) points.push_back(fix(std::stod(w[i]), std::stod(w[i + 1])));
  return verb == "line" ? PATHOBJ_bPolyLineTo(st.path, points.data(), uint32_t(points.size()))
                          : PATHOBJ_bPolyBezierTo(st.path, points.data(), uint32_t(points.size()));
}

bool Call::Close() { return PATHOBJ_bCloseFigure(st.path); }

bool Call::Clip() {
  if (!need(1)) return false;
  if (w[0] == "none") return EngClipSetRects(st.clip, nullptr, 0);
  if (w[0] == "path") {
    const int ok = EngClipSetPath(st.clip, st.path);
    EngDeletePath(st.path);
    st.path = Made(EngCreatePath());
    return ok;
  }
  if (w[0] != "rect" || w.size() < 5 || (w.size() - 1) % 4)
    return fail("needs none, path, or rect with groups of four coordinates");
  std::vector<RECTL> rects;
  for (size_t i = 1; i + 3 < w.size(); i += 4)
    rects.push_back(RECTL{to_int(w[i]), to_int(w[i + 1]), to_int(w[i + 2]), to_int(w[i + 3])});
  return EngClipSetRects(st.clip, rects.data(), uint32_t(rects.size()));
}

bool Call::Draw() {
  if (!need_device()) return false;
  BRUSHOBJ* stroke = Made(EngCreateSolidBrush(device_colour(st.pen.colour), st.pen.colour));
  BRUSHOBJ* fill = nullptr;
  try {
    if (st.have_brush) fill = st.fill_brush();
  } catch (const std::bad_alloc&) {
    EngDeleteBrush(stroke);
    throw;
  }
  LINEATTRS line{};
  line.fl = LA_GEOMETRIC | (st.pen.style.empty() ? 0 : LA_STYLED);
  line.iJoin = st.pen.join;
  line.iEndCap = st.pen.cap;
  line.elWidth.e = st.pen.width;
  line.eMiterLimit = 10;
  line.cstyle = uint32_t(st.pen.style.size());
  line.pstyle = st.pen.style.empty() ? nullptr : st.pen.style.data();
  const uint32_t mix = 0x0D0D;  // copy pen
  const uint32_t options = !w.empty() && w[0] == "winding" ? 2 : 1;
  POINTL origin{0, 0};
  int ok = 0;
  if (verb == "stroke") {
    ok = st.hook<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(st.device.so, st.path, st.clip, nullptr,
                                                         stroke, &origin, &line, mix);
    report(s, "DrvStrokePath", ok);
  } else if (verb == "fill") {
    ok = st.hook<PFN_DrvFillPath>(INDEX_DrvFillPath)(st.device.so, st.path, st.clip, fill,
                                                     &origin, mix, options);
    report(s, "DrvFillPath", ok);
  } else {
    ok = st.hook<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(
        st.device.so, st.path, st.clip, nullptr, stroke, &line, fill, &origin, mix, options);
    report(s, "DrvStrokeAndFillPath", ok);
  }
  EngDeleteBrush(stroke);
  if (fill) EngDeleteBrush(fill);
  EngDeletePath(st.path);
  st.path = Made(EngCreatePath());
  return ok != 0;
}

bool Call::Rect() {
  if (!need_device() || !need(4)) return false;
  const RECTL r{to_int(w[0]), to_int(w[1]), to_int(w[2]), to_int(w[3])};
  CLIPOBJ* area = Made(EngCreateClip());  // made after the numbers, which may fail the statement
  // As the engine does, the painted area is the rectangle inside the current clip: clip
  // rectangles are intersected with it, a path clip keeps its path within it.
  std::vector<RECTL> parts;
  if (st.clip->iDComplexity == DC_TRIVIAL) {
    parts.push_back(r);
    EngClipSetRects(area, parts.data(), 1);
  } else if (EngClipCopyWithin(area, st.clip, &r)) {
    parts.push_back(area->rclBounds);
  }
  BRUSHOBJ* brush = st.fill_brush();
  POINTL origin{0, 0};
  int ok = 1;
  if (st.raster.Active() && !parts.empty())
    EngBitBlt(st.raster.Surface(), nullptr, nullptr, area, nullptr, &r, nullptr, nullptr, brush,
              &origin, 0xF0F0);
  if (!parts.empty())
    ok = st.hook<PFN_DrvPaint>(INDEX_DrvPaint)(st.device.so, area, brush, &origin, 0x0D0D);
  report(s, "DrvPaint", ok);
  EngDeleteBrush(brush);
  EngDeleteClip(area);
  return ok != 0;
}

bool Call::Font() {
  if (!need(2)) return false;
  const float size = std::stof(w[1]);
  uint32_t flags = 0;
  float angle = 0;
  for (size_t i = 2; i < w.size(); ++i) {
    if (w[i] == "bold") flags |= FO_SIM_BOLD;
    else if (w[i] == "italic") flags |= FO_SIM_ITALIC;
    else if (w[i] == "vertical") flags |= FO_VERT_FACE;
    else if (w[i] == "angle" && i + 1 < w.size()) angle = std::stof(w[++i]);
    else return fail("unknown font word " + w[i]);
  }
  // "file.ttc:1" picks the second face of a collection; a plain name takes the first.
  std::string file;
  if (!file_word(0, file)) return false;
  uint32_t face = 0;
  if (const size_t colon = file.find_last_of(':');
      colon != std::string::npos && colon > 0 && colon + 1 < file.size() &&
      file.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    face = uint32_t(to_int(file.substr(colon + 1)));
    file.resize(colon);
  }
  // A face that could not be read was substituted: each statement of it says so.
  const auto say_trouble = [&](FONTOBJ* font) {
    if (const char* trouble = EngHostFontTrouble(font))
      say("%d: font: face %u of font %s cannot be read (%s); its text is drawn in a fallback face\n", s.line,
          unsigned(face), file.c_str(), trouble);
  };
  HostState::FontKey wanted{file, face, std::bit_cast<uint32_t>(size), std::bit_cast<uint32_t>(angle), flags};
  if (const auto kept = st.fonts.find(wanted); kept != st.fonts.end()) {
    st.font = kept->second;
    say_trouble(st.font);
    return true;
  }
  // The face is made twice, the second time at its size: a failure of either is said
  // with why, never as a bare failure, and leaves the font before the statement current.
  FONTOBJ* made = nullptr;
  const auto create = [&](const XFORML* transform) {
    if (made) EngHostDeleteFont(made);
    errno = 0;
    made = EngHostCreateFont(file.c_str(), face, transform, flags);
    if (made) return true;
    const int opening = errno;
    // Memory that ran out stops the run, as in any statement.
    if (opening == ENOMEM) throw std::bad_alloc();
    // The gate's refusal names what stands at the name and whose it is.
    if (const std::string refused = win::WhyNamedFileRefused(file, false); !refused.empty())
      return fail("the font file is not used: " + refused);
    // A file the system could not open or read is named with the system's reason.
    if (opening != 0 && opening != ENOENT)
      return fail("the font file " + file + " cannot be read: " + std::strerror(opening));
    std::error_code error;
    return fail(std::filesystem::exists(file, error)
                    ? "cannot open face " + std::to_string(face) + " of font " + file
                    : "no such font file " + file);
  };
  // The transform takes font units to device pixels at the size in pixels.
  const auto at_size = [&](uint16_t units_per_em) {
    const float k = size / float(units_per_em);
    const double a = angle * M_PI / 180.0;
    return XFORML{float(k * std::cos(a)), float(-k * std::sin(a)), float(k * std::sin(a)), float(k * std::cos(a)),
                  0, 0};
  };
  // A face met before at another size is made once, at its size, as its units per em
  // were: the face made says whether they still are.
  const auto key = std::make_pair(file, face);
  const auto known = st.units_per_em.find(key);
  if (known != st.units_per_em.end()) {
    const XFORML m = at_size(known->second);
    if (!create(&m)) return false;
  }
  if (known == st.units_per_em.end() || FONTOBJ_pifi(made)->fwdUnitsPerEm != known->second) {
    if (!create(nullptr)) return false;
    const uint16_t units_per_em = FONTOBJ_pifi(made)->fwdUnitsPerEm;
    st.units_per_em[key] = units_per_em;
    const XFORML m = at_size(units_per_em);
    if (!create(&m)) return false;
  }
  say_trouble(made);
  st.KeepFont(std::move(wanted), made);
  return true;
}

bool Call::Batch() {
  if (!need(1)) return false;
  st.batch = uint32_t(to_int(w[0]));
  return true;
}

bool Call::Text() {
  if (!need_device() || !need(3)) return false;
  if (!st.font) return fail("no font: a font statement comes first");
  std::u16string& units = st.units;
  if (verb == "glyphs") {
    units.clear();
    for (size_t i = 2; i < w.size(); ++i) units.push_back(char16_t(to_int(w[i])));
  } else {
    // The text starts behind the one space that ends y: any further spaces are the
    // text's own, as an indented line's are.
    const size_t y_end = s.rest.find(w[1], s.rest.find(w[0]) + w[0].size()) + w[1].size();
    const std::string_view text = std::string_view(s.rest).substr(y_end + 1);
    // A byte gives at most one unit: the system's conversion writes into the kept buffer.
    units.resize(text.size() + 1);
    units.resize(win::Utf8ToUtf16(text.data(), text.size(), units.data(), units.size()));
  }
  bool glyph_indices = verb != "text";
  if (verb == "glyph-text") {
    // A glyph for each character, whatever its plane: a surrogate pair is one character.
    std::u16string visual = DisplayOrder(units);
    units.clear();
    bool lacking = false;
    for (size_t i = 0; i < visual.size(); ++i) {
      uint32_t c = visual[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < visual.size() && visual[i + 1] >= 0xDC00 && visual[i + 1] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (visual[++i] - 0xDC00u);
      const uint32_t glyph = EngHostGlyphOf(st.font, c);
      lacking |= glyph == 0;
      units.push_back(char16_t(glyph));
    }
    // A line with a character the face cannot draw (one it lacks, or every character of a
    // face the engine could not read) is handed as its characters, as a text call's: a
    // glyph index would give the driver .notdef and no character for its fallback face.
    if (lacking) {
      units = std::move(visual);
      glyph_indices = false;
    }
  }
  // Each glyph starts where the one before it ends, along the font's baseline.
  const int32_t x = to_int(w[0]), y = to_int(w[1]);
  BRUSHOBJ* fore = Made(EngCreateSolidBrush(device_colour(st.brush_rgb), st.brush_rgb));
  STROBJ* string = EngHostLayOutString(st.font, units.data(), uint32_t(units.size()), x, y, glyph_indices,
                                       st.batch == 0, st.batch);
  if (!string) EngDeleteBrush(fore);
  Made(string);
  POINTL origin{0, 0};
  const int ok = st.hook<PFN_DrvTextOut>(INDEX_DrvTextOut)(st.device.so, string, st.font, st.clip,
                                                           nullptr, nullptr, fore, nullptr,
                                                           &origin, 0x0D0D);
  report(s, "DrvTextOut", ok);
  EngDeleteBrush(fore);
  EngHostDeleteString(string);
  return ok != 0;
}

bool Call::Bitmap() {
  if (!need_device() || !need(5)) return false;
  LockedBitmap bmp;
  if (!open_bitmap(bmp)) return false;
  RECTL target{to_int(w[1]), to_int(w[2]), to_int(w[3]), to_int(w[4])};
  SURFOBJ* source = bmp.source;
  XLATEOBJ* xlate = bmp.xlate;
  RECTL whole = bmp.whole;
  int ok = 0;
  uint32_t rop4 = 0xCCCC;
  if (w.size() >= 7 && w[5] == "rop") {
    char* end = nullptr;
    const unsigned long value = std::strtoul(w[6].c_str(), &end, 16);
    if (end == w[6].c_str() || *end) {
      say("%d: bad raster operation %s\n", s.line, w[6].c_str());
      return false;
    }
    rop4 = uint32_t(value) & 0xFFFF;
  }
  if (int64_t(target.right) - target.left == whole.right && int64_t(target.bottom) - target.top == whole.bottom) {
    POINTL from{0, 0};
    BRUSHOBJ* brush = rop4 != 0xCCCC && st.have_brush ? st.fill_brush() : nullptr;
    // The engine draws its own copy first: the driver may realise the brush.
    if (st.raster.Active())
      EngBitBlt(st.raster.Surface(), source, nullptr, st.clip, xlate, &target, &from, nullptr, brush,
                &from, rop4);
    ok = st.hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(st.device.so, source, nullptr, st.clip, xlate,
                                                 &target, &from, nullptr, brush, &from, rop4);
    report(s, "DrvBitBlt", ok);
    if (brush) EngDeleteBrush(brush);
  } else {
    if (st.raster.Active())
      EngStretchBlt(st.raster.Surface(), source, nullptr, st.clip, xlate, nullptr, nullptr, &target,
                    &whole, nullptr, 3);
    ok = st.hook<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(st.device.so, source, nullptr, st.clip,
                                                         xlate, nullptr, nullptr, &target,
                                                         &whole, nullptr, 3);
    report(s, "DrvStretchBlt", ok);
  }
  return ok != 0;
}

bool Call::AlphaBlend() {
  if (!need_device() || !need(6)) return false;
  LockedBitmap bmp;
  if (!open_bitmap(bmp)) return false;
  RECTL target{to_int(w[1]), to_int(w[2]), to_int(w[3]), to_int(w[4])};
  const int32_t constant = to_int(w[5]);
  if (constant < 0 || constant > 255) throw std::out_of_range("constant alpha out of range: " + w[5]);
  const bool per_pixel = w.size() >= 7 && w[6] == "per-pixel";
  BLENDOBJ blend{{0, 0, uint8_t(constant), uint8_t(per_pixel ? AC_SRC_ALPHA : AC_SRC_OVER)}};
  SURFOBJ* source = bmp.source;
  XLATEOBJ* xlate = bmp.xlate;
  RECTL whole = bmp.whole;
  if (st.raster.Active()) EngAlphaBlend(st.raster.Surface(), source, st.clip, xlate, &target, &whole, &blend);
  const int ok = st.hook<PFN_DrvAlphaBlend>(INDEX_DrvAlphaBlend)(st.device.so, source, st.clip, xlate,
                                                                 &target, &whole, &blend);
  report(s, "DrvAlphaBlend", ok);
  return ok != 0;
}

bool Call::Gradient() {
  // gradient rect-h|rect-v|triangle, then vertices "x y RRGGBB": pairs make rectangles,
  // triples triangles.
  static const std::map<std::string, std::pair<uint32_t, size_t>> modes = {
      {"rect-h", {GRADIENT_FILL_RECT_H, 2}},
      {"rect-v", {GRADIENT_FILL_RECT_V, 2}},
      {"triangle", {GRADIENT_FILL_TRIANGLE, 3}}};
  const auto mode = w.empty() ? modes.end() : modes.find(w[0]);
  if (!need_device() || mode == modes.end() || (w.size() - 1) % 3 != 0 ||
      (w.size() - 1) / 3 < mode->second.second) {
    say("%d: gradient needs a mode and whole meshes of vertices\n", s.line);
    return false;
  }
  std::vector<TRIVERTEX> vertices;
  RECTL bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (size_t i = 1; i + 2 < w.size(); i += 3) {
    const uint32_t rgb = parse_rgb(w[i + 2]);  // red low
    TRIVERTEX v{to_int(w[i]), to_int(w[i + 1]), uint16_t((rgb & 0xFF) * 257),
                uint16_t(((rgb >> 8) & 0xFF) * 257), uint16_t(((rgb >> 16) & 0xFF) * 257), 0};
    bounds = RECTL{std::min(bounds.left, v.x), std::min(bounds.top, v.y), std::max(bounds.right, v.x),
                   std::max(bounds.bottom, v.y)};
    vertices.push_back(v);
  }
  const size_t per_mesh = mode->second.second, meshes = vertices.size() / per_mesh;
  std::vector<uint32_t> mesh(meshes * per_mesh);
  for (size_t i = 0; i < mesh.size(); ++i) mesh[i] = uint32_t(i);
  if (st.raster.Active())
    EngGradientFill(st.raster.Surface(), st.clip, nullptr, vertices.data(), uint32_t(vertices.size()),
                    mesh.data(), uint32_t(meshes), &bounds, nullptr, mode->second.first);
  POINTL origin{0, 0};
  const int ok = st.hook<PFN_DrvGradientFill>(INDEX_DrvGradientFill)(
      st.device.so, st.clip, nullptr, vertices.data(), uint32_t(vertices.size()), mesh.data(),
      uint32_t(meshes), &bounds, &origin, mode->second.first);
  report(s, "DrvGradientFill", ok);
  return ok != 0;
}

bool Call::CopyBits() {
  if (!need_device() || !need(3)) return false;
  LockedBitmap bmp;
  if (!open_bitmap(bmp)) return false;
  RECTL target{to_int(w[1]), to_int(w[2]), 0, 0};
  target.right = int32_t(std::clamp<int64_t>(int64_t(target.left) + bmp.whole.right, INT32_MIN, INT32_MAX));
  target.bottom = int32_t(std::clamp<int64_t>(int64_t(target.top) + bmp.whole.bottom, INT32_MIN, INT32_MAX));
  POINTL from{0, 0};
  if (st.raster.Active()) EngCopyBits(st.raster.Surface(), bmp.source, st.clip, bmp.xlate, &target, &from);
  const int ok = st.hook<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(st.device.so, bmp.source, st.clip, bmp.xlate,
                                                             &target, &from);
  report(s, "DrvCopyBits", ok);
  return ok != 0;
}

bool Call::DrawEscape() {
  if (!need_device() || !need(1)) return false;
  const uint32_t code = uint32_t(to_int(w[0]));
  std::vector<uint8_t> in;
  for (size_t i = 1; i < w.size(); ++i) in.push_back(uint8_t(std::strtoul(w[i].c_str(), nullptr, 16)));
  RECTL bounds = st.clip->iDComplexity == DC_TRIVIAL ? RECTL{0, 0, st.device.so->sizlBitmap.cx,
                                                              st.device.so->sizlBitmap.cy}
                                                      : st.clip->rclBounds;
  const uint32_t r = st.hook<PFN_DrvDrawEscape>(INDEX_DrvDrawEscape)(
      st.device.so, code, st.clip, &bounds, uint32_t(in.size()), in.empty() ? nullptr : in.data());
  say("%d: DrvDrawEscape %u -> %u\n", s.line, code, r);
  return true;
}

bool Call::Escape() {
  if (!need_device() || !need(1)) return false;
  const uint32_t code = uint32_t(to_int(w[0]));
  std::vector<uint8_t> in;
  for (size_t i = 1; i < w.size(); ++i) in.push_back(uint8_t(std::stoul(w[i], nullptr, 16)));
  uint8_t out[64] = {};
  const uint32_t r = st.hook<PFN_DrvEscape>(INDEX_DrvEscape)(
      st.device.so, code, uint32_t(in.size()), in.empty() ? nullptr : in.data(), sizeof out, out);
  say("%d: DrvEscape %u -> %u\n", s.line, code, r);
  return true;
}


// The statements of a job (FORMAT.md): each one's arguments, the call it makes, what its
// failure costs, and the function that plays it.
struct StatementKind {
  std::string_view name, arguments, call;
  Cost cost;
  bool (Call::*play)();
};
constexpr StatementKind kStatements[] = {
    {"printer", "default|<file>", "SpOpenPrinter", Cost::kRun, &Call::Printer},
    {"device-name", "<text>", "", Cost::kStatement, &Call::DeviceName},
    {"registry", "machine|user <name> <value>", "RegSetStringA", Cost::kStatement, &Call::Registry},
    {"settings", "<name>", "RegSetStringA PDFSettingTempFN", Cost::kDocument, &Call::Settings},
    {"devmode", "<field> <value>", "", Cost::kStatement, &Call::Devmode},
    {"enable", "", "DrvEnableDriver DrvEnablePDEV DrvCompletePDEV DrvEnableSurface", Cost::kRun, &Call::Enable},
    {"reset", "", "DrvEnablePDEV DrvResetPDEV DrvEnableSurface", Cost::kRun, &Call::Enable},
    {"disable", "", "DrvDisableSurface DrvDisablePDEV DrvDisableDriver", Cost::kRun, &Call::Disable},
    {"abort", "", "EngHostSetAbort", Cost::kStatement, &Call::Abort},
    {"startdoc", "[<name>]", "DrvStartDoc", Cost::kDocument, &Call::StartDoc},
    {"startpage", "", "DrvStartPage", Cost::kDocument, &Call::Page},
    {"sendpage", "", "DrvSendPage", Cost::kDocument, &Call::Page},
    {"enddoc", "", "DrvEndDoc", Cost::kDocument, &Call::EndDoc},
    {"pen", "<colour> <width> [<style>] [<cap>] [<join>]", "", Cost::kStatement, &Call::Pen},
    {"brush", "<colour>|none|hatch <n> <colour>|pattern <file>", "", Cost::kStatement, &Call::Brush},
    {"move", "x y", "PATHOBJ_bMoveTo", Cost::kStatement, &Call::Move},
    {"line", "x y ...", "PATHOBJ_bPolyLineTo", Cost::kStatement, &Call::PathPoints},
    {"curve", "x1 y1 x2 y2 x3 y3 ...", "PATHOBJ_bPolyBezierTo", Cost::kStatement, &Call::PathPoints},
    {"close", "", "PATHOBJ_bCloseFigure", Cost::kStatement, &Call::Close},
    {"clip", "none|path|rect l t r b ...", "EngClipSetRects EngClipSetPath", Cost::kStatement, &Call::Clip},
    {"stroke", "", "DrvStrokePath", Cost::kDocument, &Call::Draw},
    {"fill", "[alternate|winding]", "DrvFillPath", Cost::kDocument, &Call::Draw},
    {"strokefill", "[alternate|winding]", "DrvStrokeAndFillPath", Cost::kDocument, &Call::Draw},
    {"rect", "l t r b", "DrvPaint", Cost::kDocument, &Call::Rect},
    {"font", "<file>[:<face>] <pixels> [bold] [italic] [vertical] [angle <degrees>]", "EngHostCreateFont",
     Cost::kStatement, &Call::Font},
    {"batch", "<n>", "", Cost::kStatement, &Call::Batch},
    {"text", "x y <text>", "DrvTextOut", Cost::kDocument, &Call::Text},
    {"glyphs", "x y <index> ...", "DrvTextOut", Cost::kDocument, &Call::Text},
    {"glyph-text", "x y <text>", "DrvTextOut", Cost::kDocument, &Call::Text},
    {"bitmap", "<file> l t r b [rop <hex>]", "DrvBitBlt DrvStretchBlt", Cost::kDocument, &Call::Bitmap},
    {"alphablend", "<file> l t r b <alpha> [per-pixel]", "DrvAlphaBlend", Cost::kDocument, &Call::AlphaBlend},
    {"gradient", "rect-h|rect-v|triangle x y RRGGBB ...", "DrvGradientFill", Cost::kDocument, &Call::Gradient},
    {"copybits", "<file> l t", "DrvCopyBits", Cost::kDocument, &Call::CopyBits},
    {"escape", "<code> [<hex byte> ...]", "DrvEscape", Cost::kDocument, &Call::Escape},
    {"drawescape", "<code> [<hex byte> ...]", "DrvDrawEscape", Cost::kDocument, &Call::DrawEscape},
};

const StatementKind* FindStatement(std::string_view verb) {
  for (const StatementKind& kind : kStatements)
    if (kind.name == verb) return &kind;
  return nullptr;
}

// Ends the scope of the failure the later statements shared, saying how many failed in it.
void EndFailureScope(HostState& st) {
  if (st.quiet_failures)
    say("printjob: %d later statement(s) of the %s that failed at line %d failed too (lines %d to %d)\n",
        st.quiet_failures, st.failed_scope == Cost::kRun ? "run" : "document", st.failed_line, st.quiet_first,
        st.quiet_last);
  st.failed_scope = Cost::kStatement;
  st.quiet_failures = 0;
}

}  // namespace

JobHost::~JobHost() {
  HostState& st = *state_;
  if (st.device.pdev) {
    Statement disable;
    disable.verb = "disable";
    Call{st, disable, ""}.Disable();
  }
  EndFailureScope(st);
  for (const auto& [key, font] : st.fonts) EngHostDeleteFont(font);
  EngDeletePath(st.path);
  EngDeleteClip(st.clip);
  if (st.printer) SpClosePrinter(st.printer);
  if (st.driver) win::FreeLibrary(st.driver);
}

bool JobHost::Play(const Statement& s) {
  HostState& st = *state_;
  const StatementKind* kind = FindStatement(s.verb);
  const Cost cost = kind ? kind->cost : Cost::kStatement;
  // The next document, or another device, is a start of its own.
  if (st.failed_scope == Cost::kDocument && (s.verb == "startdoc" || cost == Cost::kRun)) EndFailureScope(st);
  holding = st.failed_scope != Cost::kStatement && cost != Cost::kStatement;
  const long before = said;
  bool ok = false;
  try {
    if (kind) ok = (Call{st, s, kind->arguments}.*kind->play)();
    else say("%d: unknown statement %s\n", s.line, s.verb.c_str());
  } catch (const std::bad_alloc&) {
    // Memory ran out: no argument was at fault, and what follows would be drawn without
    // what this statement asked.
    say("%d: %s: %s\n", s.line, s.verb.c_str(), std::strerror(ENOMEM));
    StopForMemory();
  } catch (const std::exception& e) {
    say("%d: %s: bad arguments (%s)\n", s.line, s.verb.c_str(), e.what());
  }
  if (!ok && said == before) say("%d: %s: failed (%s)\n", s.line, s.verb.c_str(), s.rest.c_str());
  if (holding) {
    holding = false;
    if (ok) {
      Print("%s", held.c_str());
    } else {
      if (st.quiet_failures++ == 0) st.quiet_first = s.line;
      st.quiet_last = s.line;
    }
    held.clear();
  } else if (!ok) {
    if (first_failure.empty()) {
      // The run's report names the document the failure cost, when it cost one.
      first_failure = last_said;
      if (!first_failure.empty() && first_failure.back() == '\n') first_failure.pop_back();
      if (!st.document_name.empty())
        first_failure = "document " + std::to_string(st.documents) + " \"" + st.document_name + "\": " + first_failure;
    }
    // A failure that ended the document or the run is said in full; the later statements
    // that fail for it are counted.
    const bool document_ended =
        cost == Cost::kDocument && (s.verb == "startdoc" || (st.driver && QueryDocumentResult(st.driver).state ==
                                                                              kDocumentNotWritten));
    if (cost == Cost::kRun || document_ended) {
      st.failed_scope = cost;
      st.failed_line = s.line;
    }
  }
  if (ok && cost == Cost::kRun && st.failed_scope == Cost::kRun) EndFailureScope(st);
  // The document's statements end with it, or with its device.
  if (s.verb == "enddoc" || cost == Cost::kRun) st.document_name.clear();
  return ok;
}

const std::string& FirstFailure() { return first_failure; }

namespace {
int output_error = 0;  // the system's reason of the first line that did not reach standard output
}  // namespace

void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // stdio writes its buffer out within some call; the one that fails holds the reason.
  if (std::vprintf(format, args) < 0 && !output_error) output_error = errno ? errno : EIO;
  va_end(args);
}

int OutputError() {
  if (std::fflush(stdout) != 0 && !output_error) output_error = errno ? errno : EIO;
  if (std::ferror(stdout) && !output_error) output_error = EIO;
  return output_error;
}

}  // namespace printjob
