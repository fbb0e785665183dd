// The table of call phases: for every pl_* export, the phases of its document in which
// it may run, and what a call in any other phase gives. Every export consults the table
// at its top, before any effect.
//
// A refused call leaves every structure as it was: the document, its page tree, its
// content targets and definitions, its font, image and colour records and its output
// file are exactly what they were before the call, so a twin document that never made
// the call writes the same bytes. The refusal is answered with its code and a message
// that names what was wrong and what to do; it is not counted against the document (the
// close does not fail for it), since the document holds nothing wrong. The exception is
// pl_PutEncryptOpt: a document that asked to be encrypted and cannot be is never written
// in the clear, so its refusal is counted.
#pragma once

#include <cstdint>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// Where a document stands, from what is open in it. A definition counts by the innermost
// one, and a cell by whether a form encloses it (one form at a time); an annotation's
// appearance is drawn as a form.
enum class CallPhase : uint8_t {
  kNoDocument,   // pl_OpenPdf not called yet, or refused before it made a file
  kOpenFailed,   // pl_OpenPdf made its file but failed after that
  kRootNode,     // open, the root Pages node current, no page, no definition
  kNestedNode,   // open, a nested Pages node current, no page, no definition
  kPage,         // a page open, no definition
  kFormOffPage,  // a form being defined, no page open
  kCellOffPage,  // a pattern cell being defined, no page open
  kFormOnPage,   // a form being defined while a page is open
  kCellOnPage,   // a pattern cell being defined while a page is open
  kCellInFormOffPage,  // a pattern cell being defined inside a form, no page open
  kCellInFormOnPage,   // the same while a page is open
  kClosed,       // after pl_ClosePdf
  kCount
};

// The rows of the table: exports that share their phases. The list of exports of each
// row is in call_phases.cpp.
enum class CallClass : uint8_t {
  kAnywhere,
  kVersion,
  kEncryption,
  kOpen,
  kClose,
  kCreatePages,
  kClosePages,
  kCreatePage,
  kClosePage,
  kDraw,
  kSetFont,
  kBeginForm,
  kEndForm,
  kBeginCell,
  kEndCell,
  kCount
};

CallPhase PhaseOf(const DocumentContext& ctx);

// 0 when `call` may run in the document's phase; otherwise the row's code for that
// phase, with its message and what was wrong as the document's last message.
ErrorCode AdmitCall(DocumentContext& ctx, CallClass call) noexcept;

// The code the table gives for `call` in `phase` (0: it runs), the text that says what
// was wrong (null when it runs) and, when `counted` is given, whether the refusal counts
// against the document.
ErrorCode PhaseRefusal(CallClass call, CallPhase phase, const char16_t** reason, bool* counted = nullptr);

}  // namespace docforge
