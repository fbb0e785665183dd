// The points at which the writer core calls the subsystems that arrive on top of it:
// text and fonts, interactive features, and the graphics layer (its content gate and
// document-level resources).
// Each base class does nothing, which is exactly right while a subsystem has nothing
// to write; a subsystem overrides the hooks it serves and is installed in
// DocumentContext's constructor.
#pragma once

#include <memory>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;
struct ResourceSet;
struct GraphicsStateRecord;
struct ColorValue;

// What of the graphics state an emitter is about to compare.
enum class PendingTextSetting { kFillColor, kStrokeColor, kLineStyle };

// Writes a line feed and "BT", marks the current target inside text and lets `reset`
// start the current graphics state's text record afresh; a call made while a text
// object is being begun does nothing.
ErrorCode WriteBeginText(DocumentContext& ctx, void (*reset)(GraphicsStateRecord&));

class TextServices {
 public:
  virtual ~TextServices() = default;
  // A text run waits to be written into the current content.
  virtual bool HasPendingText(DocumentContext&) { return false; }
  // Writing the pending text run would leave a value of the graphics state other than
  // `wanted` (a colour of that side; null for the line width or dash): an emitter that
  // compares with the state writes that run first.
  virtual bool PendingTextChanges(DocumentContext&, PendingTextSetting, const ColorValue* /*wanted*/) {
    return false;
  }
  // Writes the pending text run as text operators.
  virtual ErrorCode FlushTextRun(DocumentContext&) { return kOk; }
  // After a flush: the pending piece becomes the current run and its font is selected.
  virtual ErrorCode StartNextTextRun(DocumentContext&) { return kOk; }
  // Writes a line feed and "BT", then the current font and text position; sets the
  // current target to inside-text.
  virtual ErrorCode BeginTextObject(DocumentContext& ctx);
  // Before a form is placed: the text parameters set on the current content and not yet
  // written are written, so that the form's text takes them.
  virtual ErrorCode WriteTextParamsForPlacement(DocumentContext&) { return kOk; }
  // pl_PopState: the restored record's text state becomes the context's current one.
  virtual void RestoreTextState(DocumentContext&, const GraphicsStateRecord&) {}
  // A form, pattern or appearance definition begins: the text state of the content it
  // interrupts (pending run, position, parameters, matrices) is kept aside and the
  // definition starts from the state a new page starts with.
  virtual void EnterDefinition(DocumentContext&) {}
  // The definition ends: the interrupted content continues with its own text state.
  virtual void LeaveDefinition(DocumentContext&) {}
  // A new page begins (one empty text-run piece) or ends (the pieces are freed).
  virtual void BeginPage(DocumentContext&) {}
  virtual void EndPage(DocumentContext&) {}
  // The /Font part of a /Resources dictionary.
  virtual ErrorCode WriteFontResourceEntries(DocumentContext&, const ResourceSet&) { return kOk; }
  // Font dictionaries, descendants, descriptors, font files and ToUnicode maps at close.
  virtual ErrorCode WriteFontResources(DocumentContext&) { return kOk; }
  // pl_Finish after a failure, and the document's end: font records are released.
  virtual void ReleaseFontRecords(DocumentContext&) {}
  // pl_FinishFonts: the font records go now, or, while a document is open and may still
  // show, measure or write them, when that document is closed.
  virtual void FinishFonts(DocumentContext&) {}
  // The document was closed: fonts finished while it was open are released.
  virtual void DocumentClosed(DocumentContext&) {}
};

// The text subsystem DocumentContext installs (pdf/text).
std::unique_ptr<TextServices> MakeTextServices();

class InteractiveServices {
 public:
  virtual ~InteractiveServices() = default;
  // Page close, after the content stream ended and before the page object.
  virtual ErrorCode WritePageAnnots(DocumentContext&) { return kOk; }
  // The page's /Annots entry inside the page object (keep: an array object written later).
  virtual ErrorCode WritePageAnnotsEntry(DocumentContext&, bool /*keep*/) { return kOk; }
  // pl_ClosePdf steps 1 to 3.
  virtual ErrorCode WriteKeptPageAnnots(DocumentContext&) { return kOk; }
  virtual ErrorCode WritePendingLinkActions(DocumentContext&) { return kOk; }
  virtual ErrorCode WriteKeptAnnotArrays(DocumentContext&) { return kOk; }
  // pl_ClosePdf step 9.
  virtual ErrorCode ReplayOutlines(DocumentContext&) { return kOk; }
  // Catalog entries of /Outlines, /AcroForm and /Names with their objects; `outlines`
  // receives whether an outline tree was written (page mode 0 then means UseOutlines).
  virtual ErrorCode WriteOutlinesEntry(DocumentContext&, bool* outlines) {
    *outlines = false;
    return kOk;
  }
  virtual ErrorCode WriteAcroFormEntry(DocumentContext&) { return kOk; }
  virtual ErrorCode WriteNamesEntry(DocumentContext&) { return kOk; }
  // Catalog entry /OpenAction with its destination object (pl_PutOpenAction).
  virtual ErrorCode WriteOpenActionEntry(DocumentContext&) { return kOk; }
  // The page's annotation records and tables are freed (page end, or pl_Finish). The
  // annotation memory pool stays: later steps of the document may still read it.
  virtual void FreePageRecords(DocumentContext&) {}
  // Annotation records kept for closed pages are destroyed (end of pl_ClosePdf).
  virtual void FreeKeptPageRecords(DocumentContext&) {}
  // The document ends (pl_Finish): the annotation memory pool and every record go.
  virtual void ReleaseDocumentRecords(DocumentContext&) {}
};

// The interactive subsystem DocumentContext installs (pdf/interactive).
std::unique_ptr<InteractiveServices> MakeInteractiveServices();

// The page-import layer's state in a document (pdf/import), made on its first use and
// released with the document.
class ImportServices {
 public:
  virtual ~ImportServices() = default;
  // Catalog entry /OCProperties for the optional-content groups of imported pages.
  virtual ErrorCode WriteOptionalContentEntry(DocumentContext&) { return kOk; }
};

class GraphicsServices {
 public:
  virtual ~GraphicsServices() = default;
  // Before a content stream ends: the content gate writes what it holds back (the
  // pending text run and text matrix).
  virtual ErrorCode FlushPendingContent(DocumentContext&) { return kOk; }
  // pl_ClosePdf steps 4 to 7: colour spaces, functions, shadings, shading patterns.
  virtual ErrorCode WriteDocumentResources(DocumentContext&) { return kOk; }
  // The /ColorSpace, /ExtGState, /Pattern and /Shading parts of a /Resources dictionary.
  virtual ErrorCode WriteResourceEntries(DocumentContext&, const ResourceSet&) { return kOk; }
};

// The graphics layer DocumentContext installs (pdf/graphics).
std::unique_ptr<GraphicsServices> MakeGraphicsServices();

}  // namespace docforge
