// Calls made in a phase of the document that does not allow them: each is answered with
// its code and a message naming what was wrong, and changes nothing, so the document
// closes to the bytes of a twin that never made the call and passes every reader.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace call_phase {
namespace {

constexpr int kEmptyPageParameters = 3016;
constexpr int kEmptyPointer = 3027;
constexpr int kInvalidPdfVersion = 3029;
constexpr int kEmptyForm = 3062;

struct Session {
  PL_HANDLE doc = nullptr;
  std::string path;
  TilingParams cell{};
  int32_t id = 0;
};

using Call = std::function<int(Session&)>;

struct Step {
  Call call;
  int code = 0;
  const char16_t* message = nullptr;  // the whole message of a refusal, when checked
};

TilingParams Cell() {
  TilingParams cell{};
  cell.paintType = 1;
  cell.tilingType = 1;
  cell.bbox[2] = cell.bbox[3] = cell.xStep = cell.yStep = 10;
  return cell;
}

FontRequest Face(const char16_t* name) {
  FontRequest f{};
  std::u16string(name).copy(f.face, 79);
  f.size = 12;
  f.weight = 400;
  f.colorMode = 4097;
  return f;
}

Step Open(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) { return pl_OpenPdf(s.doc, s.path.c_str(), 0, 300, 300); }, code, message};
}
Step Close(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) { return pl_ClosePdf(s.doc); }, code, message};
}
Step Page(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) { return pl_CreatePage(s.doc); }, code, message};
}
Step EndPage(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) { return pl_ClosePage(s.doc, 0); }, code, message};
}
Step Pages(int code = 0) { return {[](Session& s) { return pl_CreatePages(s.doc); }, code}; }
Step EndPages(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) { return pl_ClosePages(s.doc); }, code, message};
}
Step BeginCell(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) {
            s.cell = Cell();
            return pl_BgnPattern1(s.doc, &s.cell);
          },
          code, message};
}
// A cell of zeros, as a caller that only cleared its record gives it.
Step BeginZeroCell(int code, const char16_t* message) {
  return {[](Session& s) {
            s.cell = TilingParams{};
            return pl_BgnPattern1(s.doc, &s.cell);
          },
          code, message};
}
Step EndCell(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) { return pl_EndPattern1(s.doc, &s.cell, &s.id); }, code, message};
}
Step BeginForm(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) { return pl_BgnForm(s.doc, 0, 0, 20, 20); }, code, message};
}
Step EndForm(int code = 0, const char16_t* message = nullptr) {
  return {[](Session& s) { return pl_EndForm(s.doc, &s.id); }, code, message};
}
Step Fill() {
  return {[](Session& s) {
            if (int rc = pl_Rect(s.doc, 2, 2, 6, 6)) return rc;
            return pl_Paint(s.doc, PL_PAINT_FILL);
          },
          0};
}
// A colour, which needs content to be written into.
Step Colour(int code, const char16_t* message) {
  return {[](Session& s) { return pl_SetColor(s.doc, 12, 1, 0, 0, 0); }, code, message};
}
Step Font(const char16_t* face, int code = 0, const char16_t* message = nullptr) {
  return {[face](Session& s) {
            FontRequest f = Face(face);
            return pl_SetFont(s.doc, &f);
          },
          code, message};
}
Step Show(const char16_t* text) {
  return {[text](Session& s) { return pl_ShowTextU(s.doc, text); }, 0};
}
Step FinishFonts() { return {[](Session& s) { return pl_FinishFonts(s.doc); }, 0}; }
Step Version(int32_t level, int code = 0, const char16_t* message = nullptr) {
  return {[level](Session& s) { return pl_SetPdfVersion(s.doc, level); }, code, message};
}

// An exponential function from 0 to 1, created and its block freed.
Step Function() {
  return {[](Session& s) {
            FunctionParams* p = nullptr;
            if (int rc = pl_InitFunction(s.doc, 2, 1, 1, &p)) return rc;
            p->domain[1] = 1;
            const int rc = pl_CreateFunction(s.doc, p, &s.id);
            pl_FreeFunction(s.doc, &p);
            return rc;
          },
          0};
}

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  bool file;  // the sequence ends in a closed document whose file must pass every reader
};

// Plays the steps on a new document; a document the steps leave open is destroyed.
void Play(const Sequence& sequence, const pptest::TempDir& dir) {
  SCOPED_TRACE(sequence.name);
  Session s;
  s.path = dir.file(std::string(sequence.name) + ".pdf");
  ASSERT_EQ(pl_Initial(&s.doc, nullptr), 0);
  for (size_t i = 0; i < sequence.steps.size(); ++i) {
    const Step& step = sequence.steps[i];
    EXPECT_EQ(step.call(s), step.code) << "call " << i + 1;
    if (step.message) EXPECT_EQ(std::u16string(pl_GetErrorMessage(s.doc)), step.message) << "call " << i + 1;
  }
  pl_FinishFonts(s.doc);
  pl_Finish(&s.doc);
  if (sequence.file) pptest::ExpectValidPdf(s.path);
  else EXPECT_FALSE(pptest::FileExists(s.path));
}

// The faults of careless programs, each in its shortest sequence: the refused call is
// answered with what was wrong and the document that follows is whole.
TEST(CallPhase, RefusedCallsInTheWrongPhaseChangeNothing) {
  pptest::TempDir dir;
  const Sequence sequences[] = {
      // A close refused for an open page kept the page tree: the page closes after it.
      {"close_with_a_page_open",
       {Open(), Page(), Close(kEmptyPointer, u"Empty Pointer Error\na page is still open: close it with pl_ClosePage first"), EndPage(), Close()},
       true},
      {"close_with_a_nested_node_open",
       {Open(), Pages(), Page(), EndPage(), Close(kEmptyPointer, u"Empty Pointer Error\na nested Pages node is still open: close it with pl_ClosePages first"),
        EndPages(), Close()},
       true},
      {"close_inside_a_form_and_a_cell",
       {Open(), BeginForm(), Close(kEmptyPointer, u"Empty Pointer Error\na form is still being defined: end it with pl_EndForm first"), EndForm(),
        BeginCell(), Fill(), Close(kEmptyPointer, u"Empty Pointer Error\na pattern cell is still being defined: end it with pl_EndPattern1 first"),
        EndCell(), Close()},
       true},
      // A cell begun before the open is refused, so fonts finished there free nothing a
      // cell still shows, and the cell's end finds no cell. A font set with nothing open
      // is set on nothing, and the call says so.
      {"cell_and_fonts_finished_before_the_open",
       {BeginZeroCell(kEmptyPointer, u"Empty Pointer Error\nthe document is not open: call pl_OpenPdf first"),
        Font(u"Liberation Mono", kEmptyPageParameters,
             u"The pointer of page parameters is empty.\nno page, form or pattern cell is open, so no font was set: "
             u"each page starts without a font; call pl_SetFont after pl_CreatePage (or pl_BgnForm, pl_BgnPattern1), "
             u"before the text it is for"),
        Show(u"\uD55C\uAD6D\uC5B4"), FinishFonts(),
        EndCell(kEmptyPointer, u"Empty Pointer Error\nno pattern cell is being defined: pl_BgnPattern1 begins one"), Open(), Page(), EndPage(),
        Close()},
       true},
      // In an open document fonts stay until the close, also for a cell's pending text.
      {"fonts_finished_inside_a_cell_with_pending_text",
       {Open(), BeginCell(), Font(u"Liberation Mono"), Show(u"\uD55C\uAD6D\uC5B4 Ab"), FinishFonts(), EndCell(),
        Page(), Fill(), EndPage(), Close()},
       true},
      {"form_before_the_open",
       {BeginForm(kEmptyForm, u"Empty Form Error\nthe document is not open: call pl_OpenPdf first"),
        EndForm(kEmptyForm, u"Empty Form Error\nno form is being defined: pl_BgnForm begins one"), Open(), Page(), EndPage(), Close()},
       true},
      // The version is fixed by the open.
      {"version_after_the_open",
       {Open(), Version(2, kInvalidPdfVersion, u"Invalid PDF Version Error\nthe document is already open and its version is fixed: call pl_SetPdfVersion before pl_OpenPdf"), Page(),
        EndPage(), Close(), Version(0, kInvalidPdfVersion, u"Invalid PDF Version Error\nthe document is closed: nothing more can be added; pl_Initial makes a new document")},
       true},
      // Each state mistake says what was wrong.
      {"page_before_the_open",
       {Page(kEmptyPointer, u"Empty Pointer Error\nthe document is not open: call pl_OpenPdf first"),
        EndPage(kEmptyPointer, u"Empty Pointer Error\nthe document is not open: call pl_OpenPdf first"),
        Close(kEmptyPointer, u"Empty Pointer Error\nthe document is not open: call pl_OpenPdf first"), Open(), Page(), EndPage(), Close()},
       true},
      {"page_closed_twice_and_a_second_page_inside_one",
       {Open(), Page(), Page(kEmptyPointer, u"Empty Pointer Error\na page is still open: close it with pl_ClosePage first"), EndPage(),
        EndPage(kEmptyPointer, u"Empty Pointer Error\nno page is open: pl_CreatePage opens one"),
        EndPages(kEmptyPointer, u"Empty Pointer Error\nno nested Pages node is open (pl_ClosePdf closes the root): pl_ClosePages only closes what pl_CreatePages opened"),
        Close()},
       true},
      {"drawing_and_ends_with_nothing_open",
       {Open(), Colour(kEmptyPageParameters, u"The pointer of page parameters is empty.\nno page, form or pattern cell is open to draw into: pl_CreatePage, pl_BgnForm or pl_BgnPattern1 opens one"),
        EndForm(kEmptyForm, u"Empty Form Error\nno form is being defined: pl_BgnForm begins one"), Page(), BeginForm(),
        BeginForm(kEmptyForm, u"Empty Form Error\na form is still being defined: end it with pl_EndForm first"),
        EndPage(kEmptyPointer, u"Empty Pointer Error\na form is still being defined: end it with pl_EndForm first"),
        EndCell(kEmptyPointer, u"Empty Pointer Error\na form is still being defined: end it with pl_EndForm first"), EndForm(), EndPage(), Close()},
       true},
      // An open refused for its size makes no file; the calls after it are told so, and
      // the close gives the open's failure.
      {"calls_after_a_failed_open",
       {{[](Session& s) { return pl_OpenPdf(s.doc, s.path.c_str(), 0, 0, 300); }, 3046},
        Page(kEmptyPointer, u"Empty Pointer Error\nthe document is not open: call pl_OpenPdf first"),
        Colour(kEmptyPageParameters, u"The pointer of page parameters is empty.\nno page, form or pattern cell is open to draw into: pl_CreatePage, pl_BgnForm or pl_BgnPattern1 opens one"),
        Close(kEmptyPointer, u"Empty Pointer Error\nthe document is not open: call pl_OpenPdf first")},
       false},
      // A function made before the open took object number 0, the head of the free
      // list, and was written over it; nested nodes begun while a page is open hold no page.
      {"function_before_the_open_and_nodes_begun_on_a_page",
       {Function(), Function(), Open(), Page(), Pages(), Pages(), Fill(), EndPage(), EndPages(), EndPages(), Close()},
       true},
      {"calls_after_the_close",
       {Open(), Page(), EndPage(), Close(), Close(kEmptyPointer, u"Empty Pointer Error\nthe document is closed: nothing more can be added; pl_Initial makes a new document"),
        Open(kEmptyPointer, u"Empty Pointer Error\nthe document is closed: nothing more can be added; pl_Initial makes a new document"),
        Page(kEmptyPointer, u"Empty Pointer Error\nthe document is closed: nothing more can be added; pl_Initial makes a new document"),
        BeginCell(kEmptyPointer, u"Empty Pointer Error\nthe document is closed: nothing more can be added; pl_Initial makes a new document")},
       true},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// The file with what differs between two runs of the same calls (the identifier made
// from the time and random bytes, and the dates) replaced by fixed text.
std::string Normalized(const std::string& path) {
  std::string bytes = pptest::ReadFileBytes(path);
  bytes = std::regex_replace(bytes, std::regex("/ID \\[<[0-9A-Fa-f]*> ?<[0-9A-Fa-f]*>\\]"), "/ID [<><>]");
  return std::regex_replace(bytes, std::regex("\\(D:[0-9]{14}[^)]*\\)"), "(D:)");
}

// A phase reached from a new document, and the calls that finish the document from it.
struct Phase {
  const char* name;
  std::vector<Step> reach;
  std::vector<Step> finish;
};

// In every phase a document can be in, each call that the phase refuses leaves the
// document as its twin without the call: both close to the same bytes, and the file
// passes every reader. The one exception is encryption asked too late: a document that
// asked to be encrypted is never written in the clear, so its close gives the refusal
// and leaves no file.
TEST(CallPhase, EveryRefusalInEveryPhaseLeavesTheDocumentAsItsTwin) {
  pptest::TempDir dir;
  const Phase phases[] = {
      {"no_document", {}, {Open(), Page(), Fill(), EndPage(), Close()}},
      {"root_node", {Open()}, {Page(), Fill(), EndPage(), Close()}},
      {"nested_node", {Open(), Pages(), Page(), Fill(), EndPage()}, {EndPages(), Close()}},
      {"page", {Open(), Page(), Fill()}, {EndPage(), Close()}},
      {"form_off_a_page", {Open(), BeginForm(), Fill()}, {EndForm(), Close()}},
      {"cell_off_a_page", {Open(), BeginCell(), Fill()}, {EndCell(), Close()}},
      {"form_on_a_page", {Open(), Page(), Fill(), BeginForm(), Fill()}, {EndForm(), EndPage(), Close()}},
      {"cell_on_a_page", {Open(), Page(), Fill(), BeginCell(), Fill()}, {EndCell(), EndPage(), Close()}},
      {"cell_in_a_form_on_a_page",
       {Open(), Page(), BeginForm(), BeginCell(), Fill()},
       {EndCell(), EndForm(), EndPage(), Close()}},
      {"closed", {Open(), Page(), Fill(), EndPage(), Close()}, {}},
  };
  const char* const kCounted = "pl_PutEncryptOpt";
  const std::pair<const char*, Call> calls[] = {
      {"pl_SetPdfVersion", [](Session& s) { return pl_SetPdfVersion(s.doc, 2); }},
      {kCounted,
       [](Session& s) {
         EncryptOptions e{};
         e.ownerPassword[0] = 'o';
         e.permissions = -4;
         e.keyLength = 128;
         return pl_PutEncryptOpt(s.doc, &e);
       }},
      {"pl_OpenPdf", [](Session& s) { return pl_OpenPdf(s.doc, (s.path + ".other").c_str(), 0, 100, 100); }},
      {"pl_ClosePdf", [](Session& s) { return pl_ClosePdf(s.doc); }},
      {"pl_CreatePages", [](Session& s) { return pl_CreatePages(s.doc); }},
      {"pl_ClosePages", [](Session& s) { return pl_ClosePages(s.doc); }},
      {"pl_CreatePage", [](Session& s) { return pl_CreatePage(s.doc); }},
      {"pl_ClosePage", [](Session& s) { return pl_ClosePage(s.doc, 1); }},
      {"pl_PushState", [](Session& s) { return pl_PushState(s.doc); }},
      {"pl_SetColor", [](Session& s) { return pl_SetColor(s.doc, 12, 1, 0, 0, 0); }},
      {"pl_SetFont",
       [](Session& s) {
         FontRequest f = Face(u"Liberation Mono");
         return pl_SetFont(s.doc, &f);
       }},
      {"pl_BgnForm", [](Session& s) { return pl_BgnForm(s.doc, 0, 0, 5, 5); }},
      {"pl_EndForm", [](Session& s) { return pl_EndForm(s.doc, &s.id); }},
      {"pl_BgnPattern1",
       [](Session& s) {
         static TilingParams other;
         other = Cell();
         return pl_BgnPattern1(s.doc, &other);
       }},
      {"pl_EndPattern1", [](Session& s) { return pl_EndPattern1(s.doc, &s.cell, &s.id); }},
      {"pl_FinishFonts", [](Session& s) { return pl_FinishFonts(s.doc); }},
  };
  auto run = [](Session& s, const std::vector<Step>& steps) {
    for (const Step& step : steps) ASSERT_EQ(step.call(s), step.code);
  };
  int refusals = 0;
  std::vector<std::string> checked;  // one file of each phase goes through the readers
  for (const Phase& phase : phases) {
    for (const auto& [name, call] : calls) {
      SCOPED_TRACE(std::string(phase.name) + " " + name);
      const std::string stem = dir.file(std::string(phase.name) + "-" + name);
      Session a, twin;
      a.path = stem + ".pdf";
      twin.path = stem + ".twin.pdf";
      ASSERT_EQ(pl_Initial(&a.doc, nullptr), 0);
      ASSERT_EQ(pl_Initial(&twin.doc, nullptr), 0);
      run(a, phase.reach);
      run(twin, phase.reach);
      const int rc = call(a);
      if (rc == 0) {
        // The call ran; what it did is another test's.
        pl_Finish(&a.doc);
        pl_Finish(&twin.doc);
        continue;
      }
      ++refusals;
      EXPECT_TRUE(rc == kEmptyPointer || rc == kEmptyPageParameters || rc == kEmptyForm || rc == kInvalidPdfVersion)
          << rc;
      EXPECT_NE(std::u16string(pl_GetErrorMessage(a.doc)).find(u'\n'), std::u16string::npos);
      if (std::string_view(name) == kCounted && !phase.finish.empty()) {
        for (size_t i = 0; i + 1 < phase.finish.size(); ++i) ASSERT_EQ(phase.finish[i].call(a), 0);
        EXPECT_EQ(phase.finish.back().call(a), rc);  // the close gives the refusal
        pl_Finish(&a.doc);
        pl_Finish(&twin.doc);
        EXPECT_FALSE(pptest::FileExists(a.path));
        continue;
      }
      run(a, phase.finish);
      run(twin, phase.finish);
      pl_Finish(&a.doc);
      pl_Finish(&twin.doc);
      ASSERT_TRUE(pptest::FileExists(a.path));
      EXPECT_EQ(Normalized(a.path), Normalized(twin.path));
      if (checked.size() < size_t(&phase - phases) + 1) checked.push_back(a.path);
    }
  }
  EXPECT_EQ(checked.size(), std::size(phases));
  EXPECT_GT(refusals, 60);
  for (const std::string& path : checked) pptest::ExpectValidPdf(path);
}

}  // namespace
}  // namespace call_phase
