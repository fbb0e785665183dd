/* docforge: the PDF library's flat interface. One document per handle: pl_Initial
 * creates it, the options are set, pl_OpenPdf opens the output file, pages are created
 * and drawn, pl_ClosePdf finishes the file and pl_Finish destroys the handle.
 *
 * Every function returns 0 on success or an error code (1001-1027 font service,
 * 2001-2007 image service, 3001-3062 the writer itself), unless stated otherwise; the
 * last code's text is read with pl_GetErrorMessage. Once a code is recorded, the output
 * file is removed when the document is closed or destroyed. Texts are UTF-16; paths are
 * UTF-8 and may use '/' or '\'.
 *
 * While a document's file is written (from pl_OpenPdf until it is closed or destroyed),
 * SIGXFSZ is ignored when the program left its default action, which ends the process: a
 * file-size limit (ulimit -f) then fails the write that reaches it with 3003 and "File too
 * large", and the file is removed. The default comes back when no document of the process
 * is being written; a program's own handler or choice is never changed.
 *
 * A refused call changes nothing else, and the document goes on: every later call gives
 * the code of what it did itself, and pl_ClosePdf gives the first code recorded in the
 * document (and removes the file). Its message is then that failure's own, as its call
 * gave it (what was wrong and what to do), whatever was recorded after it, with a last
 * line saying that no file was written.
 *
 * Calls made in a phase of the document that does not allow them change nothing at all:
 * they are answered with the code below and a message whose second line says what was
 * wrong and what to do (for example "Empty Pointer Error" and "a page is still open:
 * close it with pl_ClosePage first"; the code's first line is kept, though no pointer was
 * null), and are not counted against the document, so its close still writes the file;
 * pl_PutEncryptOpt's refusal alone is counted (below). The phases: before pl_OpenPdf; after
 * a pl_OpenPdf that failed once its file was made; open with the root or a nested Pages
 * node current; a page open; a form or pattern cell being defined (innermost counts), on
 * or off a page; after pl_ClosePdf.
 * - 3027: pl_OpenPdf a second time or after pl_ClosePdf; pl_ClosePdf before pl_OpenPdf,
 *   a second time, or with a page, a nested Pages node or a form or pattern definition
 *   still open; pl_CreatePages or pl_ClosePages without an open document; pl_ClosePages
 *   on the root node (pl_ClosePdf closes it), with a page open or inside a definition;
 *   pl_CreatePage with a page open or inside a definition; pl_ClosePage without an open
 *   page or inside a definition; pl_BgnPattern1 without an open document;
 *   pl_EndPattern1 without a cell being defined on top (for a cell that is not the one
 *   on top it is the call's own refusal, counted); pl_PopState without its pl_PushState
 *   on a page, form or pattern cell (not counted either; with none of them open
 *   pl_PopState does nothing and gives 0).
 * - 3016: pl_PushState, line style, pl_SetIntent, colour and colour spaces, pl_Shading,
 *   images and forms placed with no page, form or pattern cell to draw into, and
 *   pl_SetFont there, which would set a font on nothing (each page starts without one);
 *   paths, painting, clipping, pl_SetGraphState, pl_SetPattern and the other text calls
 *   there do nothing and give 0.
 * - 3062: pl_BgnForm without an open document or inside a form (also inside a pattern
 *   cell within a form: the call's own refusal, counted); pl_EndForm without a form
 *   being defined on top.
 * - 3029: pl_SetPdfVersion and pl_PutEncryptOpt after pl_OpenPdf. pl_PutEncryptOpt's is
 *   counted: a document that asked to be encrypted is never written in the clear, so
 *   pl_ClosePdf gives 3029 and removes the file. Call it before pl_OpenPdf.
 * - 3034: an annotation setter without the annotation it needs (see below); this and
 *   the other refusals of annotation order are counted.
 * Forms and pattern cells may be defined outside a page and placed on any page later.
 *
 * Threads: documents are independent. Two threads may each work on a document of their
 * own (two handles) at the same time; the calls of one document must not be made from
 * two threads at once. No call changes the process's locale or any other process-wide
 * setting: conversions of 8-bit text are UTF-8 whatever the locale, and numbers are
 * written with a point whatever LC_NUMERIC says.
 *
 * Two runs of the same calls, in one process or in two, on any machine, write the same
 * bytes except for: the file identifier (/ID in the trailer, random for each document),
 * /CreationDate and /ModDate in the information dictionary (the clock when the document
 * was opened), the /M date of every annotation (a link's among them) and form field and,
 * at PDF 1.5, the /CreationDate of each markup annotation (the clock when it was
 * written: at the close of its page, or at pl_ClosePdf for one added to a kept page),
 * and the six capital letters and "+" before the name of each embedded font subset
 * (/BaseFont, /FontName; drawn at random once per process and counted on for each
 * subset). Normalise those to compare two files. An encrypted document's key
 * depends on its /ID, so its encrypted strings and streams differ as well. */
#ifndef DOCFORGE_H
#define DOCFORGE_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(DOCFORGE_BUILD)
#define DOCFORGE_API __attribute__((visibility("default")))
#else
#define DOCFORGE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The document handle. */
typedef struct pl_document* PL_HANDLE;

/* Version levels of pl_SetPdfVersion. */
enum { PL_PDF13 = 0, PL_PDF14 = 1, PL_PDF15 = 2 };

/* Flag bits of pl_OpenPdf. */
/* PL_OPEN_Y_DOWN: the caller's y coordinates on a page run down from the top. Inside a
 * form or pattern definition they run up, as the definition's box does, and pl_SetCm
 * takes its matrix as given there. */
enum { PL_OPEN_Y_DOWN = 1 };

/* Document information for pl_SetDocInfo: zero-terminated texts, each cut to 501 units;
 * a null or empty text leaves the stored one. */
typedef struct PL_DocInfo {
  const char16_t* author;
  const char16_t* creator;
  const char16_t* title;
  const char16_t* subject;
  const char16_t* keywords;
} PL_DocInfo;

/* Viewer preferences for pl_PutViewPreferences. flags: 1 HideToolbar, 2 HideMenubar,
 * 4 HideWindowUI, 8 FitWindow, 16 CenterWindow, 32 DisplayDocTitle (PDF 1.4 and later).
 * nonFullScreenPageMode (with page mode 4): 1 UseOutlines, 2 UseThumbs, 3 UseOC (PDF
 * 1.5). direction: 1 R2L. The four areas (PDF 1.4 and later): 0 none, 1 MediaBox,
 * 2 BleedBox, 3 TrimBox, 4 ArtBox. */
typedef struct PL_ViewerPreferences {
  int32_t flags;
  int32_t nonFullScreenPageMode;
  int32_t direction;
  int32_t viewArea;
  int32_t viewClip;
  int32_t printArea;
  int32_t printClip;
} PL_ViewerPreferences;

/* Encryption options for pl_PutEncryptOpt (standard security handler, RC4 only; there is
 * no AES): passwords of at most 32 characters from 32 to 126, zero-terminated.
 * permissions: the permission bits in /P's numbering (4 print, 8 modify, 16 copy,
 * 32 annotations; from revision 3 also 256 fill forms, 512 accessibility, 1024 assemble,
 * 2048 high-quality print), not the raw /P value: only those bits are taken from it
 * (4 to 32 at revision 2), the others keep the values /P must have; -4 allows
 * everything and 0 forbids everything. keyLength: in bits, 40 to 128 in steps of 8, 40 with
 * revision 2; it has no default: 0, as in a zeroed record, or any other length gives
 * 3046. revision: 0 (the best the version level allows), 2 or 3; others give 3029. At
 * PDF 1.3 the document is written with revision 2 and 40 bits whatever was asked. */
typedef struct EncryptOptions {
  char userPassword[33];
  char ownerPassword[33];
  int32_t permissions;
  int32_t keyLength;
  int32_t revision;
} EncryptOptions;

/* Document life cycle. `reserved` may be null and has no effect. */
DOCFORGE_API int pl_Initial(PL_HANDLE* handle, int32_t* reserved);
/* Destroys the document whose handle `handle` points to; the variable is left as it is.
 * A null pointer or a variable holding null is accepted. Always 0. */
DOCFORGE_API int pl_Finish(PL_HANDLE* handle);
/* The last error's message, owned by the document; empty (never null) before any. */
DOCFORGE_API const char16_t* pl_GetErrorMessage(PL_HANDLE handle);

/* Options, before pl_OpenPdf. pl_SetPdfVersion comes first: 0 PDF 1.3, 1 PDF 1.4 (the
 * default), 2 PDF 1.5; any other level gives 3029 and keeps the level, and so does a
 * call after pl_OpenPdf. */
DOCFORGE_API int pl_SetPdfVersion(PL_HANDLE handle, int32_t level);
DOCFORGE_API int pl_SetDocInfo(PL_HANDLE handle, const PL_DocInfo* info);
/* Object streams and a cross-reference stream (written at PDF 1.5 only). */
DOCFORGE_API int pl_SetObjOpt(PL_HANDLE handle, int32_t on);
/* Page mode: 2 UseOutlines, 3 UseThumbs, 4 FullScreen, 5 UseOC (PDF 1.5). */
DOCFORGE_API int pl_PutPageModeOpt(PL_HANDLE handle, int32_t mode);
/* Page layout: 1 SinglePage, 2 OneColumn, 3 TwoColumnLeft, 4 TwoColumnRight,
 * 5 TwoPageLeft and 6 TwoPageRight (PDF 1.5). */
DOCFORGE_API int pl_PutPageLayoutOpt(PL_HANDLE handle, int32_t layout);
DOCFORGE_API int pl_PutViewPreferences(PL_HANDLE handle, const PL_ViewerPreferences* prefs);
/* A page-label range from `firstPage` (0-based): style 0 none, 1 decimal, 2 upper-case
 * roman, 3 lower-case roman, 4 upper-case letters, 5 lower-case letters; `prefix` (up to
 * 128 units) may be null; numbering starts at `start`. */
DOCFORGE_API int pl_PutPageLabelOpt(PL_HANDLE handle, int32_t firstPage, int32_t style,
                                    const char16_t* prefix, int32_t start);
/* The document's base URI; null or empty leaves it unchanged. */
DOCFORGE_API int pl_SetBaseUri(PL_HANDLE handle, const char* uri);
/* Encrypts the document with the options; before pl_OpenPdf. A later call can only take
 * permissions away. Without this call (or with empty passwords and every permission) the
 * document is not encrypted. */
DOCFORGE_API int pl_PutEncryptOpt(PL_HANDLE handle, const EncryptOptions* options);
/* Compressed streams are ASCII85-encoded and UTF-16 text strings written in hex. */
DOCFORGE_API int pl_PutASCIIFilter(PL_HANDLE handle, int32_t on);

/* Opens the output file (a path of at most 255 bytes), writes the header and opens the
 * root Pages node with a MediaBox of width x height points; a size without area (a side
 * of 0 or below) or one no reader takes (2147483648 or more) gives 3046, whose message
 * names both sides and their range, and makes no file. The document is
 * written to a new hidden file beside the path and put in place by pl_ClosePdf. 3001 when
 * the path's folder is missing or not writable, the path holds something other than a
 * writable file, or another user's file in a sticky folder that is not this user's (the
 * system would refuse to replace it at the close, whatever the file's mode), or reaching it
 * would follow a link, in a sticky folder everybody may write in (as /tmp), that belongs to
 * neither this user nor the folder's owner. The
 * message's last line says which (for example "a folder on the path does not exist:
 * make it first"). Any failure (memory running out included) removes the hidden file
 * before pl_OpenPdf returns. */
DOCFORGE_API int pl_OpenPdf(PL_HANDLE handle, const char* path, uint8_t flags, float width,
                            float height);
/* Writes everything pending, the cross-reference section and the trailer, and closes
 * the file; the file is removed (and the first recorded code returned) when any failure
 * was recorded in this document. 3003 when the finished file cannot be put at the path
 * (for example another user's file there, in a sticky folder); what is there stays.
 * 3003 also reports a write that failed (a full disk, a file system gone read-only):
 * output reaches the file in pieces, so that failure surfaces at the call whose write
 * met it: usually a later pl_ClosePage (which writes earlier pages' content),
 * pl_OpenImage (which writes the image object) or pl_ClosePdf, rather than the drawing
 * call that produced the bytes. The message names the output file and, on the line after,
 * why (the system's text, as "No space left on device", or "the folder does not let this
 * user replace another user's file (...)"). A close that fails gives the message of the
 * failure it returns (see the top of this file) and a last line saying that no file was
 * written. */
DOCFORGE_API int pl_ClosePdf(PL_HANDLE handle);
/* The file pl_ClosePdf put at the path: its device and inode, read from the file as it
 * was written, before it took its name, so that a caller naming the document can check that
 * the name still leads to that very file. 1 when pl_ClosePdf placed the document (device
 * and inode set where given), else 0. */
DOCFORGE_API int pl_GetPlacedFile(PL_HANDLE handle, uint64_t* device, uint64_t* inode);

/* Page tree. Nested Pages nodes are opened and closed in pairs, at most 63 levels below
 * the root (pl_CreatePages beyond that fails with 3027: readers walk no deeper); one page
 * is open at a time. pl_ClosePage with `keep` set keeps the page's annotation list open for
 * annotations added later.
 * A closed page's content stream is compressed on worker threads (one fewer than the
 * processors the process may use, at most seven; none on one processor) while the caller
 * goes on, and is written later: at the close of the eighth page after it, or by
 * pl_ClosePdf, whichever comes first. So the file does not depend on the number of
 * processors (what differs between two runs is listed at the top of this file), and a
 * page's content that cannot be compressed or written (3019 for memory, 3024 for Flate)
 * fails that later pl_ClosePage or pl_ClosePdf rather than its own close. Threads end by
 * pl_ClosePdf and pl_Finish. The streams are ordinary zlib streams made at level 9 by
 * libdeflate or by zlib, whichever makes the kind of stream shorter: libdeflate for page
 * content written a line at a time, font programs, CMaps, object and cross-reference
 * streams (zlib as well for a stream of up to 8 KB or one that keeps more than half its
 * size, the shorter kept), zlib for images; content placed glyph by glyph goes to the one
 * that made the document's first four such pages shorter (both compress those). So a
 * stream can come out a few dozen bytes longer than the other library would make it. */
DOCFORGE_API int pl_CreatePages(PL_HANDLE handle);
DOCFORGE_API int pl_ClosePages(PL_HANDLE handle);
/* A page starts with PDF's initial graphics state and without a font: a font set on an
 * earlier page, or before this page was opened, is not in force on it. Call pl_SetFont
 * on the page before its text. */
DOCFORGE_API int pl_CreatePage(PL_HANDLE handle);
DOCFORGE_API int pl_ClosePage(PL_HANDLE handle, int32_t keep);
/* The open page's MediaBox, CropBox, BleedBox, TrimBox and ArtBox: 0 0 width height; a
 * side of 0 or below gives 3046. */
DOCFORGE_API int pl_SetPagePaper(PL_HANDLE handle, float width, float height);
/* Grow the CropBox / BleedBox around the TrimBox; negative offsets count as 0. */
DOCFORGE_API int pl_SetCropOffset(PL_HANDLE handle, float top, float right, float bottom,
                                  float left);
DOCFORGE_API int pl_SetBleedOffset(PL_HANDLE handle, float top, float right, float bottom,
                                   float left);
/* The CropBox of the open page (nodeFlag 0) or of the current Pages node. In a y-down
 * document y counts from the top of the page's MediaBox, or of the node's own (or the
 * nearest above it) for a node's box, whatever page is open. */
DOCFORGE_API int pl_SetCropBox(PL_HANDLE handle, float x0, float y0, float x1, float y1,
                               int32_t nodeFlag);

/* Graphics state: "q" and "Q" on the current page, form or pattern. */
DOCFORGE_API int pl_PushState(PL_HANDLE handle);
DOCFORGE_API int pl_PopState(PL_HANDLE handle);


/* ---- Text and fonts ---------------------------------------------------------------- */

/* A line drawn along text: type 1 single, 2 double, 3-8 dashed, 9 and 10 solid; width in
 * points; colour mode 4096 RGB, 4098 CMYK, any other gray (first component). */
typedef struct PL_Decoration {
  int32_t type;
  float width;
  int32_t colorMode;
  float color[4];
} PL_Decoration;

/* Font request flags. */
enum {
  PL_FONT_ITALIC = 0x02,
  PL_FONT_UNDERLINE = 0x04,   /* decorations[1] */
  PL_FONT_OVERLINE = 0x08,    /* decorations[2] */
  PL_FONT_STRIKEOUT = 0x10,   /* decorations[0] */
  PL_FONT_SUPERSCRIPT = 0x20,
  PL_FONT_SUBSCRIPT = 0x40,
  PL_FONT_KEEP_COLORS = 0x80  /* no text or decoration colour is written */
};

/* The font of pl_SetFont (69 words): face name, flags, weight (above 500 is bold), size
 * in points (greater than 0; other sizes give 3010), text colour, three decorations.
 * The face name is the font's family name as the font service lists it, for example
 * u"DejaVu Sans" (bold and italic come from weight and PL_FONT_ITALIC, not from the name):
 * `fc-list : family` lists the installed families; where a line gives a face several
 * names, the service knows it by the font's own family name (name ID 1), the English one
 * with any width in it: "DejaVu Sans,DejaVu Sans Condensed" is u"DejaVu Sans Condensed".
 * fontwell's FS_EnumFontFamilies gives the service's own list.
 * colorMode: 4096 RGB (color[0..2]), 4098 CMYK (color[0..3]), any other value gray
 * (color[0]); 0..1 each. The text colour becomes the fill and stroke colour of what
 * follows (pl_SetFont and each text shown in the font write it); only a font or text call
 * sets it so: any other call, a pop included, leaves the colours in force as they are.
 * With PL_FONT_KEEP_COLORS no colour is written. */
typedef struct FontRequest {
  char16_t face[80];
  uint32_t flags;
  int32_t weight;
  float size;
  int32_t colorMode;
  float color[4];
  PL_Decoration decorations[3];
} FontRequest;

/* One font listed for embedding (168 bytes); only the name is read. */
typedef struct PL_EmbedFontEntry {
  char16_t name[80];
  int32_t weight;
  int32_t italic;
} PL_EmbedFontEntry;

/* Embedding options: mode 1 embeds every embeddable font, mode 0 the listed ones (and
 * faces the rules pick). The flags are read as true when non-zero.
 * Without pl_PutEmbOpt the document is in mode 0 with no list and every flag 0. Then a
 * face whose licence allows embedding is embedded as a subset when the font service
 * counts Thai among its languages (bit 22 of its language mask, as for DejaVu Sans and
 * the Noto Sans CJK faces). Other faces are written by name with their widths, without
 * font program: a TrueType face's text in WinAnsi (Liberation Sans) without a ToUnicode
 * map, and its characters outside WinAnsi through a subset of the face that is embedded
 * after all, with a ToUnicode map; a Type 1 face (the URW faces, Nimbus Sans) with a
 * ToUnicode map; a CJK face (IPAGothic) with an embedded CMap of its codes and a
 * ToUnicode map; a symbolic face with its codes. The standard 14 fonts and faces that
 * may not be embedded are never embedded. A viewer draws text of a face that is not
 * embedded in a face of its own choosing: list the face (and call pl_InitFonts), or use
 * mode 1, to embed it.
 * Whether a face may be embedded is its OS/2 fsType, judged by the bits the format
 * defines (fontwell's FS_EmbeddingOf): 0x0002 alone (restricted licence) and 0x0200
 * (bitmaps only) are not embedded, 0x0100 (no subsetting) is embedded whole, and the
 * reserved bits (0x0001, as released colour faces set it) forbid nothing. With `strict`,
 * pl_SetFont refuses a face that must be embedded but may not with 3025 (restricted
 * licence) or 3026 (bitmaps only, or a Type 1 face without its program), counted against
 * the document. Text such a face, written without its program, cannot carry (glyph ids,
 * characters without a WinAnsi code) is refused by the text call with the same codes,
 * writes nothing and is not counted: show it in another face. */
typedef struct EmbedOptions {
  int32_t mode;
  int32_t count;
  const PL_EmbedFontEntry* fonts;
  int32_t strict;              /* a font that must be embedded but may not is an error */
  int32_t unicodeCmapForGlyphs;
  int32_t symbolicSubset;      /* symbolic and CJK-class faces are embedded as subsets */
  int32_t embedStandard14;
} EmbedOptions;

/* Cluster map entry of pl_ShowTextU2 and pl_ShowTextGI: where the cluster starts in the
 * source text and in the shown codes. */
typedef struct ClusterRecord {
  uint16_t textStart;
  uint16_t glyphStart;
} ClusterRecord;

/* Source and result description of pl_CodeConv: language 0 Japanese, 1 Western,
 * 2 Simplified Chinese, 3 Traditional Chinese, 4 Korean; encoding 0 Shift_JIS (the
 * language's native encoding for languages 1-4), 1 WINDOWS31J, 2 EUC-JP, 3 EUC-JP-FIX,
 * 4 ISO-2022-JP, 5 UCS-2, 6 UCS-4, 7 UTF-16, 8 UTF-8; byte order; length in bytes
 * (source) or UTF-16 units (result). */
typedef struct CodeConvParams {
  int32_t language;
  int32_t encoding;
  int32_t byteOrder;
  int32_t length;
} CodeConvParams;

/* Text parameter codes of pl_SetTextParas. */
enum {
  PL_TEXT_CHAR_SPACING = 100,
  PL_TEXT_LEADING = 102,
  PL_TEXT_RENDER_MODE = 103,  /* 0-7 */
  PL_TEXT_RISE = 104,
  PL_TEXT_WORD_SPACING = 105,
  PL_TEXT_HORIZ_SCALING = 106
};

/* A face the font service does not list is refused with 1001, faces with CFF2 (variable
 * OpenType) outlines among them: no CFF2 program is written, and the message says CFF2
 * outlines are not read. `face` is the family name alone, with the style in weight and
 * PL_FONT_ITALIC: "DejaVu Sans" with weight 700, not "DejaVu Sans Bold" (the message says
 * so when the name ends in a style word). A refused request leaves the font in force as
 * it was; this refusal alone is not counted against the document, so the caller may set
 * another face in its place and the close still writes the file. Where no font was in
 * force, text shown then gives that refusal's code again, with a line saying no font is
 * selected (3014 "Empty Font Name Error" is only for a request, or text with no
 * pl_SetFont at all, without a face name).
 * Only outlines are written, never bitmap or colour glyphs: a face without outlines (a
 * colour-bitmap emoji face) is refused with 1011, as is a face none of whose characters
 * reaches a glyph other than .notdef (a glyph count of 1, a character map beyond its
 * glyphs), and so is text in a colour face (COLR,
 * SVG, sbix or CBDT glyphs) whose shown character, other than a space or an invisible
 * character, has a glyph with no outline under its colours; the message says which. So is
 * text, in any face, whose glyph's outline data cannot be read (noise or zeros in glyf, a
 * zeroed loca). Like the refusal of a face not listed, these write nothing and are not
 * counted against the document: show the text in another face. A TrueType face's outline
 * data are read as each glyph is first shown, through the face's file, which the document
 * keeps open for the face's next new glyphs: it holds one such file at a time (the face
 * that last opened its file for a new glyph) and lets it go at its close.
 * A face the font service lists but whose file it cannot use (damaged, or changed since
 * the fonts were scanned) is refused the same way, with the code of what failed: 1025
 * when the face cannot be made from its file (a table missing or malformed, the file
 * unreadable), else the code of the query that failed (1006 no advance widths, in
 * TrueType or CFF outlines, 1009 no outline metrics, 1011 no program of the face that
 * could be embedded). The message
 * names the face and the font service's operation that failed, and says that the face
 * is installed but cannot be used. A file the system could not open or read (an I/O
 * error, too many open files) is not taken for a damaged or missing one: the call fails,
 * counted, and the message's last line names the file and the system's reason; so does the
 * first call that needs the font service when it meets such a file as it starts (1021 for
 * its configuration file, 1025 for a font file it scans), and the next call starts it
 * again. A TrueType face's file is read again at the close for
 * its subset: when it has changed or gone by then, the face's program is embedded with
 * .notdef alone (made when the face was first selected), so its text keeps its place and
 * reads back but draws nothing, and the close still writes the file; any other face the
 * font service cannot serve at the close is written without its program, and the close's
 * message names the face and what failed. A TrueType face whose licence forbids subsetting
 * (fsType 0x0100) is embedded as its file holds it.
 * Text in a face that lacks one of its characters: the character is written with the
 * face's glyph 0 (.notdef, which most viewers draw as an empty box or nothing) and the
 * call returns 0; no other face is tried for it. Text extraction gives such a character
 * back as itself; never as another character. A Type 1 or name-keyed CFF face written as
 * a simple font draws it by a code of its own whose glyph, "notdef.missing" in the
 * embedded subset, is a copy of the face's .notdef; a face that has no such code to give
 * (its codes used up, or codes that are its code page's) leaves it out, as it does a
 * character beyond the Basic Multilingual Plane. pl_GetMissGlyphChar and
 * pl_GetCurAssignedFont then name the character and the face; with pl_PutMissGlyphOpt on,
 * such a character fails the call with 1005 instead, whose message names the face and
 * the character (U+ and its code).
 * The language of a face, and with it the predefined CMap of its CJK text (UniJIS-,
 * UniGB-, UniCNS- or UniKS-UCS2), follows the character sets the font service lists for
 * the family (the OS/2 code-page ranges): one CJK set decides alone; a face listing
 * several (as pan-CJK faces do) takes the CJK language its name records are in (Noto
 * Sans CJK SC Simplified Chinese, Noto Sans CJK KR Korean), Simplified Chinese when they
 * are in both Chinese scripts (WenQuanYi Zen Hei), else Japanese; a face listing none
 * is CJK only when its name records are in exactly one CJK language. Such text is
 * written with an embedded CMap of the CIDs of the codes shown and a ToUnicode map.
 * The font is set on the page (or form, or pattern cell) open now, at the current
 * pl_PushState level: each page starts without a font, and a pl_PopState ends a font set
 * after its push. Text shown where no font is set gives 3014, whose message says to set
 * the font on this page; it is counted, so the close removes the file. With no page, form
 * or pattern cell open pl_SetFont sets nothing and gives 3016 (not counted). */
DOCFORGE_API int pl_SetFont(PL_HANDLE handle, const FontRequest* request);
DOCFORGE_API int pl_SetTextParas(PL_HANDLE handle, int32_t code, float value);
/* The start of the next text; y-down documents flip y (y is then the baseline's distance
 * from the top). */
DOCFORGE_API int pl_TextTo(PL_HANDLE handle, float x, float y);
DOCFORGE_API int pl_NextLine(PL_HANDLE handle);
DOCFORGE_API int pl_SetTm(PL_HANDLE handle, float a, float b, float c, float d, float e, float f);
/* Concatenates the matrix to the current transformation: it applies once, to what is
 * drawn after it until the pl_PopState that ends its level, text included, and the next
 * text starts at its origin. y-down documents negate b and c and flip f on a page; inside
 * a form or pattern definition the matrix is taken as given.
 * What is drawn under the matrix keeps its size and place on the page to a thousandth of
 * a point: coordinates, line widths, dashes, font sizes, spacings and shading coordinates
 * are written with the decimals the matrix's enlargement needs (three under the identity
 * and under a matrix that shrinks, six under a scale of 1000, eight under 100,000), as
 * far as the caller's 32-bit floats hold them. So a program may draw in metres, inches or
 * thousandths of a point; a path, plain or filled with a pattern, drawn where a unit is
 * shorter than a hundredth of a point is written in a space of points of its own, as
 * readers fill no pattern under a nearly singular matrix. A form's content is written in
 * the space of its own box, whose placement it cannot know: one placed far larger than
 * its box keeps its details to a thousandth of a unit of that box. */
DOCFORGE_API int pl_SetCm(PL_HANDLE handle, float a, float b, float c, float d, float e, float f);
/* direction 0 horizontal, 1 vertical, 2 rotated by +90 degrees; flipped 0 or 1. Each page,
 * form and pattern cell starts horizontal and not flipped, as it starts without a font. */
DOCFORGE_API int pl_SetWriteDirect(PL_HANDLE handle, int32_t direction, int32_t flipped);
DOCFORGE_API int pl_ShowTextU(PL_HANDLE handle, const char16_t* text);
DOCFORGE_API int pl_ShowTextU2(PL_HANDLE handle, const char16_t* text, const char16_t* shown,
                               int32_t clusterCount, const ClusterRecord* clusters);
/* glyphs: the glyph id in the low 16 bits, its advance in 1/1000 em in the high 16 bits.
 * A glyph whose cluster text is U+FFFD alone (the caller has no character for it) reads
 * back as the character the face's character map gives the glyph (of any plane, through
 * its format 12 subtable where it has one), or as U+FFFD where it gives none. */
DOCFORGE_API int pl_ShowTextGI(PL_HANDLE handle, const char16_t* text, int32_t count,
                               const uint32_t* glyphs, int32_t clusterCount,
                               const ClusterRecord* clusters);
DOCFORGE_API int pl_GetStrWidthU(PL_HANDLE handle, const char16_t* text, float* width);
DOCFORGE_API int pl_GetStrWidthU2(PL_HANDLE handle, const char16_t* text, float* width);
DOCFORGE_API int pl_GetCharWidth(PL_HANDLE handle, uint32_t ch, float* width);
/* Converts text to UTF-16 (UCS-2). With a null `out` only result->length is set: the
 * size in units the caller must provide (length + 1 or 2 x length + 1 with the
 * terminator's room). */
DOCFORGE_API int pl_CodeConv(PL_HANDLE handle, const void* text, const CodeConvParams* params,
                             void* out, CodeConvParams* result);
/* Stores the embedding options (a copy of the list); before any text. */
DOCFORGE_API int pl_PutEmbOpt(PL_HANDLE handle, const EmbedOptions* options);
/* Classifies the faces listed by pl_PutEmbOpt in mode 0 (each style of each listed
 * family), so that the embeddable ones are embedded; call it after pl_PutEmbOpt and
 * before any text, or listed faces are treated as unlisted ones. A listed face the font
 * service does not know is skipped without error. */
DOCFORGE_API int pl_InitFonts(PL_HANDLE handle);
/* Frees the document's font records (call it after pl_ClosePdf, before pl_Finish).
 * While a document is open its fonts stay until pl_ClosePdf has written them, and are
 * freed then. The font service's faces stay until pl_Finish. Always 0 (3027 for a null
 * handle). */
DOCFORGE_API int pl_FinishFonts(PL_HANDLE handle);
/* on non-zero: a character that neither the face nor an end-user-defined character font
 * serves fails the text call with 1005. Default off: it is written as glyph 0. The option
 * acts on text shown after the call; text shown before it is written as it was shown.
 * Always 0. */
DOCFORGE_API int pl_PutMissGlyphOpt(PL_HANDLE handle, int32_t on);
/* on non-zero (the default): in CJK text written through a predefined CMap, U+007E in
 * Japanese text and U+005C in Japanese or Korean text are written through the face's
 * Identity form, so they show as tilde and backslash rather than the CMap's overline and
 * yen or won sign. 0 writes them through the CMap. Always 0. */
DOCFORGE_API int pl_PutEncodeOpt(PL_HANDLE handle, int32_t on);
/* The last character a face lacked (written as glyph 0 or left out; 0 before any);
 * pl_GetCurAssignedFont gives that face's name. 3027 for a null `ch`. */
DOCFORGE_API int pl_GetMissGlyphChar(PL_HANDLE handle, uint16_t* ch);
/* The font the last missing character was assigned to (empty before any character was
 * missing); copies at most 80 units with the terminator. */
DOCFORGE_API int pl_GetCurAssignedFont(PL_HANDLE handle, char16_t* name);

/* ---- end of text and fonts --------------------------------------------------------- */

/* ---- Page graphics: line style, graphics-state parameters, paths, clipping, forms ---- */

/* A dash pattern: `count` lengths (none: a solid line) and the phase. */
typedef struct LineType {
  int32_t count;
  const float* dashes;
  float phase;
} LineType;

/* Graphics-state parameters for pl_SetGraphState (PDF 1.4 and later). `mask` says which
 * entries are set: 1 blendMode (0 Normal .. 15 Luminosity), 2 strokeAlpha, 4 fillAlpha,
 * 8 alphaIsShape, 16 textKnockout, 32 strokeOverprint, 64 fillOverprint, 128
 * overprintMode, 256 renderingIntent (1..4 as pl_SetIntent), 512 flatness, 1024
 * smoothness, 2048 strokeAdjust. */
typedef struct ExtGStateParams {
  int32_t mask;
  int32_t blendMode;
  float strokeAlpha;
  float fillAlpha;
  int32_t alphaIsShape;
  int32_t textKnockout;
  int32_t strokeOverprint;
  int32_t fillOverprint;
  int32_t overprintMode;
  int32_t renderingIntent;
  float flatness;
  float smoothness;
  int32_t strokeAdjust;
} ExtGStateParams;

/* Paint modes of pl_Paint and clip modes of pl_PathClip (content-stream operator codes). */
enum {
  PL_PAINT_FILL = 400, PL_PAINT_FILL_EVENODD = 402, PL_PAINT_NONE = 403,
  PL_PAINT_CLOSE_STROKE = 404, PL_PAINT_STROKE = 405, PL_PAINT_CLOSE_FILL_STROKE = 406,
  PL_PAINT_CLOSE_FILL_STROKE_EVENODD = 407, PL_PAINT_FILL_STROKE = 408,
  PL_PAINT_FILL_STROKE_EVENODD = 409,
  PL_CLIP_NONZERO = 500, PL_CLIP_EVENODD = 501
};

/* Line style. A negative width counts as 0; a dash refuses a negative count, negative
 * lengths, all-zero lengths and a null array with lengths. */
DOCFORGE_API int pl_SetLineType(PL_HANDLE handle, const LineType* type);
DOCFORGE_API int pl_SetLineWidth(PL_HANDLE handle, float width);
DOCFORGE_API int pl_SetLineCap(PL_HANDLE handle, int32_t cap);
DOCFORGE_API int pl_SetLineJoin(PL_HANDLE handle, int32_t join);
DOCFORGE_API int pl_SetMiterLimit(PL_HANDLE handle, float limit);
/* Rendering intent: 1 RelativeColorimetric, 2 AbsoluteColorimetric, 3 Saturation,
 * 4 Perceptual; any other value gives 3006. */
DOCFORGE_API int pl_SetIntent(PL_HANDLE handle, int32_t intent);
/* Selects the parameters as /GS<n> of the current content (one object per distinct
 * record and content); nothing at PDF 1.3. A blend mode outside 0..15 or an intent
 * outside 1..4 gives 3008 or 3006. */
DOCFORGE_API int pl_SetGraphState(PL_HANDLE handle, ExtGStateParams params);

/* Path construction records segments; pl_Paint or pl_PathClip writes them and ends the
 * path. pl_LineTo, pl_CurveTo, pl_CurveTo_v, pl_CurveTo_y and pl_ClosePath continue from
 * the current point: without a pl_GraphicTo, pl_Rect or pl_Circle before them in the
 * path they give 3004 and record nothing. */
DOCFORGE_API int pl_GraphicTo(PL_HANDLE handle, float x, float y);
DOCFORGE_API int pl_LineTo(PL_HANDLE handle, float x, float y);
DOCFORGE_API int pl_CurveTo(PL_HANDLE handle, float x1, float y1, float x2, float y2, float x3, float y3);
DOCFORGE_API int pl_CurveTo_v(PL_HANDLE handle, float x2, float y2, float x3, float y3);
DOCFORGE_API int pl_CurveTo_y(PL_HANDLE handle, float x1, float y1, float x3, float y3);
/* In a y-down document only y is flipped: the rectangle extends from (x, y) up the page
 * by `height` (its bottom edge at y), as pl_PutImage's does; for a box whose top-left
 * corner is (x, top), pass y = top + height. */
DOCFORGE_API int pl_Rect(PL_HANDLE handle, float x, float y, float width, float height);
DOCFORGE_API int pl_ClosePath(PL_HANDLE handle);
DOCFORGE_API int pl_Circle(PL_HANDLE handle, float x, float y, float r);
/* Paints the recorded path (modes 400..409; another mode gives 3008, nothing written);
 * with no path recorded nothing is written. Where an alpha below 1 or a blend mode may be
 * in force (set by pl_SetGraphState, or inherited by a form from where it is placed),
 * modes 407 to 409 are written as a fill and then a stroke, so that every reader draws
 * the stroke over the fill (PDF's single operator knocks the fill out under the stroke
 * in some readers and not in others). */
DOCFORGE_API int pl_Paint(PL_HANDLE handle, int32_t mode);
/* Clips with the polygon of `count` points (x, y pairs), or with the recorded path when
 * `count` is 0; mode 501 even-odd, else nonzero. The caller's points are not changed. */
DOCFORGE_API int pl_PathClip(PL_HANDLE handle, const float* points, int32_t count, int32_t mode);

/* Form XObjects: drawing between pl_BgnForm and pl_EndForm goes into the form (one form
 * at a time, also inside a tiling pattern's cell; the box must have a width and a
 * height); pl_PutForm draws form `formNumber` into the rectangle at (x, y) of width x
 * height. Text drawn around a definition keeps its own position and parameters.
 * A form is drawn in the graphics state of the place where it is put, so every value set
 * inside it (line width, dash, colours, the text parameters, ...) is written in it, even
 * one equal to PDF's initial value: it draws the same wherever it goes. A value it does
 * not set is the placement's (the line width of the page where it is put, for one, or
 * the character spacing, word spacing, horizontal scaling, rise and render mode its text
 * does not set: a text parameter set where the form is put reaches its text, also when
 * no text followed the setting there). PDF's word spacing widens no space of a font
 * written with two-byte codes (glyph indices, CMap codes), so docforge widens those
 * spaces itself: a form with such text that leaves the word spacing to its placement is
 * written once more, as a copy with those spaces widened, for each word spacing other
 * than 0 it is put with (a spacing put again draws the same copy), also where it is put
 * in another form that leaves the spacing to its own placement. Such a form's content is
 * kept in memory, as written, until the document is closed; any other form's is let go
 * when it ends. */
DOCFORGE_API int pl_BgnForm(PL_HANDLE handle, float llx, float lly, float urx, float ury);
DOCFORGE_API int pl_EndForm(PL_HANDLE handle, int32_t* formNumber);
DOCFORGE_API int pl_PutForm(PL_HANDLE handle, int32_t formNumber, float x, float y, float width, float height);

/* ---- Images ------------------------------------------------------------------------
 * An image is placed in five calls: pl_InitImage (pl_InitImageMask for a stencil mask)
 * creates the record, pl_OpenImage or pl_OpenImageWithMask opens the file (BMP, JPEG,
 * PNG or TIFF), pl_PutImage places it (any number of times), pl_CloseImage writes its
 * masks and pl_FinishImage frees the record. Placing the same file again at the same
 * effective size reuses its image object. */

typedef struct pl_image* PL_IMAGE;

/* pl_PutCompressOpt. method: -1 none, 1 DCT, 2 Flate, 3 automatic with JPX, 4 JPX, any
 * other automatic (DCT or Flate, whichever is shorter); JPX needs PDF 1.5. quality
 * 0..100 for DCT and JPX. streamCompression: non-zero compresses content and other
 * streams with Flate. Its default is off: until pl_PutCompressOpt or pl_PutCompressOpt2
 * sets it, page and form content and imported pages are written uncompressed, which can
 * make a file many times larger. */
typedef struct CompressOptions {
  int32_t method;
  int32_t streamCompression;
  int32_t quality;
} CompressOptions;

/* pl_PutCompressOpt2: the same per class; monoMethod for one-bit images: 0 CCITT
 * Group 4, 1 CCITT one-dimensional, 2 RunLength, 3 Flate, 4 none. */
typedef struct CompressOptions2 {
  int32_t colourMethod;
  int32_t colourQuality;
  int32_t grayMethod;
  int32_t grayQuality;
  int32_t monoMethod;
  int32_t streamCompression;
} CompressOptions2;

/* pl_PutDownSampling: {method (0 off, 1 average, 2 subsample, 3 bicubic), threshold dpi,
 * target dpi} for colour, gray and one-bit images in that order. An image placed above
 * the threshold is written at the target resolution, each pixel the mean of the pixels
 * it covers (subsample too: a picked pixel would turn a dither or a checkerboard into
 * one of its colours; bicubic weighs them by its kernel, widened to the pixel), so a
 * one-bit or 4-bit image becomes gray or colour levels, written with Flate where its
 * class's method is a fax code. Never down-sampled: images with a colour key or a mask
 * file, stencil masks, and images placed in a tiling pattern's cell. */
typedef struct DownsampleOptions {
  int32_t colour[3];
  int32_t gray[3];
  int32_t mono[3];
} DownsampleOptions;

/* Probes: 0, 2003 (cannot be loaded) or 2004 (unsupported); nothing is recorded.
 * Where 2003 is recorded (pl_OpenImage, pl_OpenImageWithMask, pl_GetImageWH) its last
 * line tells a file that is missing or cannot be read (the system's reason) from one that
 * is there but is not an image the library reads. */
DOCFORGE_API int pl_CheckImage(PL_HANDLE handle, const char* path);
DOCFORGE_API int pl_CheckImageMask(PL_HANDLE handle, const char* path);
/* The image's size in pixels; both 0 on failure. */
DOCFORGE_API int pl_GetImageWH(PL_HANDLE handle, const char* path, float* width, float* height);

DOCFORGE_API int pl_InitImage(PL_HANDLE handle, PL_IMAGE* image);
DOCFORGE_API int pl_InitImageMask(PL_HANDLE handle, PL_IMAGE* image);
DOCFORGE_API int pl_OpenImage(PL_HANDLE handle, const char* path, PL_IMAGE image);
/* `maskPath` names a one-bit image whose 1 pixels hide the image. */
DOCFORGE_API int pl_OpenImageWithMask(PL_HANDLE handle, const char* path, const char* maskPath,
                                      PL_IMAGE image);
/* The id of the profile embedded in the image's file, 0 when it has none (not an error
 * code). */
DOCFORGE_API int pl_GetImageColorProfile(PL_HANDLE handle, PL_IMAGE image);
/* Writes the embedded profile's bytes to `path`. */
DOCFORGE_API int pl_GetImageColorProfileF(PL_HANDLE handle, PL_IMAGE image, const char* path);
/* A gray image is written in the Separation space `colorSpaceId`. */
DOCFORGE_API int pl_ColorizeImage(PL_HANDLE handle, PL_IMAGE image, int32_t colorSpaceId);
/* Images with alpha at PDF 1.3: 0 refuses them in pl_CheckImage; they are written
 * opaque. */
DOCFORGE_API void pl_SetTransImgProcMode(PL_HANDLE handle, int32_t mode);
/* Bits refusing the pass-through of file data: 1 Flate, 2 LZW, 4 CCITT, 8 DCT, 16 JPX,
 * 32 progressive DCT; the version's own bits are always added. */
DOCFORGE_API void pl_SetNoPassOpt(PL_HANDLE handle, int32_t bits);
/* Non-zero: one-bit images with a colour key keep one bit per pixel. */
DOCFORGE_API void pl_SetNoBitConvOpt(PL_HANDLE handle, int32_t flag);
/* mode 0: the image's embedded profile; 1 and 3: `profileId`; other: no profile.
 * `strict` non-zero: a profile that cannot be used fails the image (3060, 3061). */
DOCFORGE_API int pl_SetImageColorProfileOpt(PL_HANDLE handle, int32_t mode, int32_t profileId,
                                            int32_t strict);
/* Frees *image (also after a failed open); the variable is left as it is. */
DOCFORGE_API void pl_FinishImage(PL_HANDLE handle, PL_IMAGE* image);

/* Draws the opened image into the rectangle at (x, y) of width x height points. In a
 * y-down document only y is flipped: (x, y) is the image's bottom-left corner and it
 * extends up the page by `height`, as pl_Rect's rectangle does. */
DOCFORGE_API int pl_PutImage(PL_HANDLE handle, PL_IMAGE image, float x, float y, float width,
                             float height);
/* Writes the image's soft mask or separate mask once it has been placed. */
DOCFORGE_API int pl_CloseImage(PL_HANDLE handle, PL_IMAGE image);
DOCFORGE_API void pl_PutCompressOpt(PL_HANDLE handle, const CompressOptions* options);
DOCFORGE_API void pl_PutCompressOpt2(PL_HANDLE handle, const CompressOptions2* options);
DOCFORGE_API void pl_PutDownSampling(PL_HANDLE handle, const DownsampleOptions* options);
/* ---- end of images ----------------------------------------------------------------- */

/* ---- Page import -------------------------------------------------------------------
 * Pages of existing PDF files (1.0 to 1.5) placed as form XObjects. pl_ImpPdf_Initial
 * opens a source and hands out an import handle; pl_ImpPdf_Check says whether the source
 * may be imported into this document (3038 a later PDF version, its message naming the
 * file, its version, the document's and the pl_SetPdfVersion call before pl_OpenPdf that
 * takes it; 3037 an encrypted or restricted source; 3042 inside a pattern definition); pl_ImpPdf_SetPgNo selects a page
 * (1-based) and reads its boxes, size and rotation; pl_ImpPdf_Do and pl_ImpPdf_DoEx place
 * it on the current content, which writes the page and every object it depends on once
 * per document, source page and placed region. The first failure of a handle is kept: every later call
 * of the handle but pl_ImpPdf_Finish returns it again, with its whole message. Box numbers: 0 MediaBox,
 * 1 CropBox, 2 BleedBox, 3 TrimBox, 4 ArtBox. */
typedef struct pl_import* PL_IMPORT;

/* 0 and *import; 3035 when the file cannot be read as a PDF with pages (a page-tree root
 * that is neither a /Pages node nor a page holds none), 3037 when it is encrypted with AES
 * (or a security handler other than the standard one), which the page reader does not
 * decrypt, 3038 when its header declares a version after PDF 1.5 (1.6 or later). Each of
 * these messages gives the code's own line, "File name is : " with the path, and a line
 * that says what was found: no file (or a folder), a file that is no PDF and how it begins,
 * a header too deep in the file, the damage met, no pages, the cipher, or the version and
 * that the reader takes PDF 1.0 to 1.5. Catalog entries a placed page does not need, such
 * as an /AcroForm or /Names of the wrong type, are ignored. Each cross-reference entry the
 * reader follows is checked where it is used (its offset lies in the file and "n g obj" of
 * the object asked begins there, or the object stream it names holds the object); one that
 * does not hold is damage, never an empty object: 3035 here for the catalog, the page tree,
 * the cross-reference data or a file cut inside an incremental update, 3040 or 3041 at the
 * page's first placement for its resources or contents, the message's last line naming the
 * page, the object and what was found there. Damaged cross-reference data (a /Prev or
 * /XRefStm naming no section, a stream's rows that do not fit its /W and /Index) are named
 * where an object they lose or misplace is needed; otherwise a reference to an object the
 * file does not have reads as null, by the PDF rules. A kid of the page tree without /Type
 * is a page only when its /Parent names the node that lists it or it has /Contents (3035
 * otherwise, as for a kid that is neither a page nor a node), and an object stream whose
 * offsets do not rise or lie past its data holds none of its objects (3035, 3040 or 3041
 * as above, naming the stream's damage). A refusal of any pl_ImpPdf_*
 * call leaves its message for pl_GetErrorMessage but is not counted against the
 * document: pl_ClosePdf still writes it. */
DOCFORGE_API int pl_ImpPdf_Initial(PL_HANDLE handle, const char* path, PL_IMPORT* import);
DOCFORGE_API int pl_ImpPdf_Check(PL_HANDLE handle, PL_IMPORT import);
DOCFORGE_API int pl_ImpPdf_GetPgCount(PL_HANDLE handle, PL_IMPORT import, uint32_t* count);
/* 0 PDF 1.3 or older, 1 PDF 1.4, 2 PDF 1.5. */
DOCFORGE_API int pl_ImpPdf_GetVer(PL_HANDLE handle, PL_IMPORT import, int32_t* level);
/* out[0]: owner-password flag in the low byte, user-password flag in the next; out[1]: P
 * (-4 for a source that is not encrypted); out[2]: 0. */
DOCFORGE_API int pl_ImpPdf_GetSecurity(PL_HANDLE handle, PL_IMPORT import, uint32_t out[3]);
/* 3036 when the page does not exist (the message's second line gives the numbers the
 * file's pages have), its chosen box has no area (the line names the box), or its
 * /MediaBox is there but is no rectangle of four numbers (the line names the page, the
 * object and what was there); a page without one is US Letter. */
DOCFORGE_API int pl_ImpPdf_SetPgNo(PL_HANDLE handle, PL_IMPORT import, uint32_t pageNo);
/* box 1 to 4 that box, any other value the MediaBox: x0, y0, x1, y1. */
DOCFORGE_API int pl_ImpPdf_GetPgBox(PL_HANDLE handle, PL_IMPORT import, int32_t box, float out[4]);
/* The box that defines the page's size from the next pl_ImpPdf_SetPgNo or
 * pl_ImpPdf_GetPgSize on. */
DOCFORGE_API int pl_ImpPdf_SetBoxMode(PL_HANDLE handle, PL_IMPORT import, int32_t box);
/* The size of the box as a viewer shows the page: for a page with /Rotate 90 or 270 its
 * width and height are swapped. */
DOCFORGE_API int pl_ImpPdf_GetPgSize(PL_HANDLE handle, PL_IMPORT import, float* width, float* height);
DOCFORGE_API int pl_ImpPdf_GetPgRotate(PL_HANDLE handle, PL_IMPORT import, int32_t* degrees);
/* Places the selected page's box in the rectangle at (x, y) of width x height points,
 * turned by its /Rotate as a viewer shows it (so the size pl_ImpPdf_GetPgSize gives keeps
 * its proportions). Only the page's contents and resources are placed: its annotations
 * (links, form fields, comments, free text, stamps) are not carried, so what a page shows
 * only through them is left out, and a page drawn only by annotations places blank. The
 * first placement of a page reads it before anything is written: a resource dictionary
 * (3040) or contents (3041) the reader refuses, such as a stream that decodes past the
 * reader's limit, or a value of the wrong kind (/Resources that is no dictionary, a font
 * or graphics state that is no dictionary, /Contents that name no stream),
 * refuses the call and leaves the document as it was. Damaged stream data are not judged:
 * contents import as far as they decode (a Flate checksum is not checked, ASCII85 and
 * ASCIIHex data without their end marker end with the stream), and fonts and images are
 * copied as they stand, not decoded. */
DOCFORGE_API int pl_ImpPdf_Do(PL_HANDLE handle, PL_IMPORT import, float x, float y, float width,
                              float height);
/* The same for the region (rx, ry, rw, rh) of the page, in page space; each region of a
 * page is written once per document. */
DOCFORGE_API int pl_ImpPdf_DoEx(PL_HANDLE handle, PL_IMPORT import, float x, float y, float width,
                                float height, float rx, float ry, float rw, float rh);
/* Frees *import and sets it to null. */
DOCFORGE_API int pl_ImpPdf_Finish(PL_HANDLE handle, PL_IMPORT* import);
/* ---- end of page import ------------------------------------------------------------ */

/* ---- Page graphics: colour, colour spaces, ICC profiles, functions, shadings, patterns ---- */

/* Colour by operator code: 8 g, 9 G (gray c1), 10 k, 11 K (CMYK c1..c4), 12 rg, 13 RG (RGB
 * c1..c3), 14 sc, 15 SC (as many values as the colour space in force in the current
 * content takes); another mode gives 3006. sc and SC need a space selected in that
 * content: a form or pattern cell starts without one (its colours are those where it is
 * placed), so there they give 3047 until pl_SetColorSpace; a Pattern space gives 3052. */
DOCFORGE_API int pl_SetColor(PL_HANDLE handle, int32_t mode, float c1, float c2, float c3, float c4);
/* Loads an ICC profile file: its id (>= 1; identical profiles share one), or 0 with the
 * code recorded (3055 for a file that is not a profile). */
DOCFORGE_API int pl_LoadColorProfile(PL_HANDLE handle, const char* path);
/* Loads the profile and checks that the document's PDF version (3049), its device class
 * (3050) and its colour space (3051) allow it; 3055, not recorded, for a file that is
 * not a profile. */
DOCFORGE_API int pl_CheckColorProfile(PL_HANDLE handle, const char* path);

/* Colour-space kinds. */
enum {
  PL_CS_DEVICE_RGB = 4096, PL_CS_DEVICE_GRAY = 4097, PL_CS_DEVICE_CMYK = 4098, PL_CS_PATTERN = 4099,
  PL_CS_SEPARATION = 4100, PL_CS_CALGRAY = 4101, PL_CS_CALRGB = 4102, PL_CS_LAB = 4103,
  PL_CS_ICCBASED = 4104, PL_CS_NONE = 4105
};

/* A colour space for pl_LoadColorSpace; only the fields of `kind` are read. Ids of other
 * spaces are used when > 0. Lab with labFlags bit 0 takes the D50 white point and the
 * range [-128 127 -128 127]. A Separation without a tint function maps tint 0 to the
 * alternate space's white and tint 1 to `tint`. */
typedef struct ColorSpaceParams {
  int32_t kind;
  int32_t patternBaseKind;
  int32_t patternBaseId;
  float calGrayWhite[3];
  float calGrayBlack[3];
  float calGrayGamma;
  float calRgbWhite[3];
  float calRgbBlack[3];
  float calRgbGamma[3];
  float calRgbMatrix[9];
  int32_t labFlags;
  float labWhite[3];
  float labBlack[3];
  float labRange[4];
  int32_t iccProfile;
  const char16_t* colorant;
  int32_t alternateKind;
  int32_t alternateId;
  float tint[4];
  int32_t tintFunction;
} ColorSpaceParams;

/* Defines a colour space (an equal one gives the same id). */
DOCFORGE_API int pl_LoadColorSpace(PL_HANDLE handle, const ColorSpaceParams* params, int32_t* id);
/* Selects space `id` for filling (operator code 18) or stroking (19). */
DOCFORGE_API int pl_SetColorSpace(PL_HANDLE handle, int32_t id, int32_t operatorCode);
/* The default space of the current content: which 0 DefaultGray, 1 DefaultRGB, 2
 * DefaultCMYK; the one variable argument is the colour-space id (int). */
DOCFORGE_API int pl_SetDefaultColorSpace(PL_HANDLE handle, int32_t which, ...);

/* A function for pl_CreateFunction, made by pl_InitFunction with zeroed arrays of the
 * sizes its type needs and freed by pl_FreeFunction. type 0 sampled, 2 exponential, 3
 * stitching (m = k sub-functions), 4 calculator. mask: 1 order, 2 encode, 4 decode, 8
 * c0, 16 c1, 32 range (types 2 and 3; types 0 and 4 always have one). `data` (samples or
 * calculator code) stays the caller's. */
typedef struct FunctionParams {
  int32_t type;
  int32_t m;
  int32_t n;
  float* domain;
  float* range;
  int32_t mask;
  int32_t* size;
  int32_t bitsPerSample;
  int32_t order;
  float* encode;
  float* decode;
  float* c0;
  float* c1;
  float exponent;
  int32_t* functions;
  float* bounds;
  int32_t dataLength;
  const uint8_t* data;
} FunctionParams;

DOCFORGE_API int pl_InitFunction(PL_HANDLE handle, int32_t type, int32_t m, int32_t n, FunctionParams** out);
/* 3054 for a function PDF cannot express (missing or too few samples, unordered bounds,
 * ...); an equal function gives the same id. */
DOCFORGE_API int pl_CreateFunction(PL_HANDLE handle, const FunctionParams* params, int32_t* id);
DOCFORGE_API int pl_FreeFunction(PL_HANDLE handle, FunctionParams** block);

/* A smooth shading for pl_CreateShading. shadingType 1 function-based, 2 axial, 3 radial,
 * 4 free-form triangle mesh, 5 lattice mesh, 6 Coons patch mesh, 7 tensor patch mesh.
 * The space is colorSpace when >= 1, else the device kind deviceKind (PL_CS_DEVICE_*).
 * A background of zeros is left out; domainCount (<= 4), coordsCount (<= 6) and
 * decodeCount values are read. Types 4 to 7 take their vertex data (dataLength bytes)
 * and bit widths; `decode`, `data` and `functions` stay the caller's. */
typedef struct ShadingParams {
  int32_t shadingType;
  int32_t deviceKind;
  int32_t colorSpace;
  float background[4];
  float bbox[4];
  int32_t antiAlias;
  int32_t domainCount;
  float domain[4];
  int32_t matrixFlag;
  float matrix[6];
  int32_t coordsCount;
  float coords[6];
  int32_t extend[2];
  int32_t bitsPerFlag;
  int32_t verticesPerRow;
  int32_t bitsPerCoordinate;
  int32_t bitsPerComponent;
  int32_t decodeCount;
  const float* decode;
  int32_t dataLength;
  const uint8_t* data;
  int32_t functionCount;
  const int32_t* functions;
} ShadingParams;

/* A shading pattern over shading `shading`; the matrix is read when matrixFlag is set. */
typedef struct ShadingPatternParams {
  int32_t shading;
  int32_t matrixFlag;
  float matrix[6];
} ShadingPatternParams;

/* A tiling pattern: paintType 1 coloured, 2 uncoloured; tilingType 1..3; the cell's box
 * and steps; the matrix when matrixFlag is set. `target` belongs to the library from
 * pl_BgnPattern1 to pl_EndPattern1. */
typedef struct TilingParams {
  int32_t paintType;
  int32_t tilingType;
  float bbox[4];
  float xStep;
  float yStep;
  int32_t matrixFlag;
  float matrix[6];
  void* target;
} TilingParams;

/* The colour of an uncoloured tiling pattern: c[] in the pattern space's base space; the
 * first word is not read. */
typedef struct ColorValues {
  int32_t unused;
  float c[4];
} ColorValues;

/* On a y-down page (PL_OPEN_Y_DOWN) a shading's coordinates (coords, bbox, a
 * function-based shading's domain and matrix, mesh vertices) count up from the bottom of
 * the page, as PDF's do; they are not flipped as the y of a path is. A matrix set with
 * pl_SetCm moves a shading painted with pl_Shading as it moves a path through the same
 * points: the shading's point (x, y) stands where a path's point (x, page height - y)
 * does, so an identity moves nothing and a skew slants both alike. Inside a form or
 * pattern definition both count up in the definition's space. A shading pattern
 * (pl_CreatePattern2), like a tiling pattern, lies through its own matrix on the space of
 * the page (bottom-up) or of the form it is used in, whatever pl_SetCm set.
 * An equal shading gives the same id; shadings are written at close when painted or used
 * by a pattern. 3058 for a shading type or count outside its range, and for what PDF does
 * not allow: types 1 to 3 without a function, a function count other than 1 or one per
 * component, Domain other than 4 (type 1) or 2 values, Coords other than 4 (type 2) or 6
 * (type 3) values; for meshes bitsPerFlag (types 4, 6, 7) not 2, 4 or 8,
 * bitsPerCoordinate not 1, 2, 4, 8, 12, 16, 24 or 32, bitsPerComponent not 1, 2, 4, 8,
 * 12 or 16, decodeCount other than 4 + 2 x (1 with a function, else the components), and
 * for type 5 verticesPerRow below 2 or above the vertices the data holds. */
DOCFORGE_API int pl_CreateShading(PL_HANDLE handle, const ShadingParams* params, int32_t* id);
/* Paints shading `id` over the current clip ("sh"); 3058 for an unknown id. */
DOCFORGE_API int pl_Shading(PL_HANDLE handle, int32_t id);
DOCFORGE_API int pl_CreatePattern2(PL_HANDLE handle, const ShadingPatternParams* params, int32_t* id);
/* The content between the two calls becomes the pattern's cell (also inside a form or
 * another cell being drawn); pl_EndPattern1 writes the pattern and gives its id. */
DOCFORGE_API int pl_BgnPattern1(PL_HANDLE handle, TilingParams* params);
DOCFORGE_API int pl_EndPattern1(PL_HANDLE handle, TilingParams* params, int32_t* id);
/* Selects pattern `id` for filling (operator code 16) or stroking (17) in the Pattern
 * space selected before on that side; `color` is needed for an uncoloured pattern
 * (3048 without). 3059 for an unknown pattern. */
DOCFORGE_API int pl_SetPattern(PL_HANDLE handle, int32_t id, int32_t operatorCode, const ColorValues* color);

/* ---- Destinations and the open action ------------------------------------------------ */

/* A destination: kind 1 XYZ (left, top, zoom), 2 Fit, 3 FitH, 4 FitV, 5 FitR (left,
 * bottom, right, top), 6 FitB, 7 FitBH, 8 FitBV (their one value first); 3.4028235e38
 * and NaN stand for null, except in FitR; page is 1-based. Every call that takes a
 * destination refuses one with an infinite value it writes, or a FitR corner that is NaN,
 * with 3046. */
typedef struct DestParams {
  int32_t kind;
  float coords[4];
  int32_t page;
} DestParams;

/* The page shown when the document opens; a page that does not exist when the document
 * closes makes pl_ClosePdf fail with 3033, whose message names the page and the page
 * count. */
DOCFORGE_API int pl_PutOpenAction(PL_HANDLE handle, const DestParams* dest);

/* ---- Named destinations and the outline -------------------------------------------- */

/* Gives `dest` the name `name` (page 0: the page being drawn). 3027 for a null pointer,
 * 3031 for a name given before, 3032 for a page below 1; a page that does not exist when
 * the document closes makes pl_ClosePdf fail with 3032. 3032's message names the name,
 * the page and, at the close, the page count. */
DOCFORGE_API int pl_SetNames(PL_HANDLE handle, const char* name, const DestParams* dest);

/* Outline items (bookmarks), written when the document closes. A ...Level call adds an
 * item one level below the most recent item, the item calls add the next item of the
 * current level, pl_CloseOutlineLevel returns to the level above. dest and title may be
 * null; page 0 is the page being drawn (3030 without an open page or for a negative
 * page); a page that does not exist at the close makes pl_ClosePdf fail with 3030. open:
 * the item's children are shown. */
DOCFORGE_API int pl_AddOutlineLevel(PL_HANDLE handle, const DestParams* dest, const char16_t* title,
                                    int32_t open);
DOCFORGE_API int pl_AddOutline(PL_HANDLE handle, const DestParams* dest, const char16_t* title, int32_t open);
/* Items with a colour (/C, from PDF 1.4) and style flags (/F: 1 italic, 2 bold) that go
 * to the named destination `name` when it is not empty, else to `dest`; a name that no
 * pl_SetNames defined by the close makes pl_ClosePdf fail with 3030. colorSpace is not
 * read. */
DOCFORGE_API int pl_AddOutlineLevel_Local(PL_HANDLE handle, const char16_t* title, uint32_t colorSpace,
                                          float c0, float c1, float c2, float c3, uint32_t style,
                                          const char* name, const DestParams* dest, int32_t open);
DOCFORGE_API int pl_AddOutline_Local(PL_HANDLE handle, const char16_t* title, uint32_t colorSpace, float c0,
                                     float c1, float c2, float c3, uint32_t style, const char* name,
                                     const DestParams* dest, int32_t open);
/* Items that lead to another file `file`: action 2 launches it, 3 opens it as a URI, any
 * other value goes to its named destination `name` or its page `dest` (page index only).
 * newWindow 0 writes nothing, 1 false, other values true. */
DOCFORGE_API int pl_AddOutlineLevel_Remote(PL_HANDLE handle, const char16_t* title, uint32_t colorSpace,
                                           float c0, float c1, float c2, float c3, uint32_t style,
                                           uint32_t action, const char16_t* file, const char* name,
                                           const DestParams* dest, int32_t open, int32_t newWindow);
DOCFORGE_API int pl_AddOutline_Remote(PL_HANDLE handle, const char16_t* title, uint32_t colorSpace, float c0,
                                      float c1, float c2, float c3, uint32_t style, uint32_t action,
                                      const char16_t* file, const char* name, const DestParams* dest,
                                      int32_t open, int32_t newWindow);
DOCFORGE_API int pl_CloseOutlineLevel(PL_HANDLE handle);

/* ---- Annotations and links -----------------------------------------------------------
 * An annotation is defined by a bracket of calls: pl_Annot_Bgn, pl_Annot_SetCommData and
 * the kind's setters (for a link one of the link calls), then pl_Annot_End. Nothing is
 * written while it is defined; the page's annotations are written when the page closes,
 * and links added to a page closed with pl_ClosePage(handle, 1) when the document
 * closes. A rectangle (of the annotation, its popup or a field's widget) or a line with a
 * value no reader takes (infinite, NaN, magnitude 2^31 or more) is refused with 3046
 * before the call changes anything. A link needs a rectangle to be clicked: one given as
 * 0 0 0 0 is refused with 3015 ("Parameter type is : Rect: ...") by pl_Annot_SetCommData,
 * and a link that was never given one fails the close of its page with 3015 (a keyed
 * link's destination end, no annotation of its own, needs none). */

/* The border of an annotation: style 0 solid, 1 dashed, 2 beveled, 3 inset, 4 underline;
 * width in points; for a dashed border `dashCount` lengths and the phase. */
typedef struct BorderParams {
  uint32_t style;
  float width;
  int32_t dashCount;
  const float* dashes;
  float dashPhase;
} BorderParams;

/* The entries every annotation has. mask: 1 the colour is given, 2 the border is given.
 * rect: x1, y1, x2, y2 (y-down documents flip both y values). colorSpace is not read;
 * the colour is RGB. flags: the annotation flags (/F); highlight: 0 none, 1 N, 2 O,
 * 3 P. contents may be null. */
typedef struct AnnotCommonParams {
  uint32_t mask;
  float rect[4];
  uint32_t colorSpace;
  float color[4];
  BorderParams border;
  const char16_t* contents;
  int32_t flags;
  int32_t highlight;
} AnnotCommonParams;

/* One end of a link pair that meets by its key (pl_Annot_SetLinkDest). */
typedef struct LinkDestParams {
  const char16_t* key;
  DestParams dest;
} LinkDestParams;

/* Begins an annotation of `kind` (0 link, other kinds below) on the open page (pageNo 0)
 * or, for a link, on page `pageNo` (1-based) closed earlier with the keep flag. 3015
 * without an open page, 3034 for a page that was not kept or a kind other than a link
 * there; kinds outside 0-18 give 3015. */
DOCFORGE_API int pl_Annot_Bgn(PL_HANDLE handle, int32_t kind, int32_t pageNo);
DOCFORGE_API int pl_Annot_SetCommData(PL_HANDLE handle, const AnnotCommonParams* params);
/* The source end of a keyed link (open page only): it leads to the destination given
 * with the same key on any page, or to its own page when none is given by the close. */
DOCFORGE_API int pl_Annot_SetLinkSrc(PL_HANDLE handle, const char16_t* key);
/* The destination end of a keyed link (open page only); it writes no annotation itself. */
DOCFORGE_API int pl_Annot_SetLinkDest(PL_HANDLE handle, const LinkDestParams* params);
/* kind 2: launches `text` (newWindow 1 false, 2 true, other values nothing); any other
 * kind: a URI link to `text` (open page only). A URI is written in the 7-bit ASCII PDF
 * requires: its UTF-8 bytes outside 0x21..0x7E (non-ASCII characters, spaces, controls)
 * are percent-encoded, "%" escapes given stay; so are pl_SetBaseUri's base and URI
 * outline items. */
DOCFORGE_API int pl_Annot_SetLinkOther(PL_HANDLE handle, const char16_t* text, int32_t kind,
                                       int32_t newWindow);
/* A link inside this document: to the named destination `name` when it is not empty (a
 * name that no pl_SetNames defined by the close makes pl_ClosePdf fail with 3033), else
 * to `dest` (page 0: the page being drawn; a page that does not exist at the close fails
 * it with 3033 too), else a link without action. 3033's message names the name, or the
 * page and the page count. */
DOCFORGE_API int pl_Annot_SetLocalLink(PL_HANDLE handle, const char* name, const DestParams* dest);
/* A link to another PDF file: its named destination `name`, else its page `dest`, else
 * the file alone. newWindow 0 writes nothing, 1 false, other values true. */
DOCFORGE_API int pl_Annot_SetRemoteLink(PL_HANDLE handle, const char16_t* file, const char* name,
                                        const DestParams* dest, int32_t newWindow);
/* Ends the definition. Always 0; a link given none of the link calls above, or no
 * rectangle, makes the close of its page (pl_ClosePage, or pl_ClosePdf for a kept page)
 * fail with 3015. */
DOCFORGE_API int pl_Annot_End(PL_HANDLE handle);

/* ---- Annotation kinds ---------------------------------------------------------------
 * Kinds: 1 Text, 2 Sound, 3 Movie, 4 Stamp, 5 Line, 6 Square, 7 Circle, 8 StrikeOut,
 * 9 Highlight, 10 Underline, 11 Ink, 12 FileAttachment, 13 FreeText, 14 Popup, 15 Squiggly
 * (PDF 1.4), 16 PolyLine, 17 Polygon, 18 Caret (PDF 1.5). A kind that needs a later PDF version than
 * the document's is accepted and writes nothing. Each setter acts on the annotation begun
 * last on the open page and must match its kind (3034 otherwise, and without one); a null
 * parameter record gives 3027. Coordinates of the kind data are PDF space as given. */

/* A popup rectangle; `open`: the popup starts open. */
typedef struct PopupRectParams {
  float rect[4];
  uint32_t open;
} PopupRectParams;

/* The markup entries most kinds share; the last argument of their setters, may be null
 * (then no /T, /Subj, /CA, /CreationDate or /Popup is written). flags bit 0: the opacity
 * is written (/CA, PDF 1.4). popup may be null; a popup rectangle of zeros is refused with
 * 3015. title, subject (PDF 1.5) may be null. */
typedef struct MarkupParams {
  uint32_t flags;
  const PopupRectParams* popup;
  const char16_t* title;
  float opacity;
  const char16_t* subject;
} MarkupParams;

/* An interior colour (/IC, PDF 1.4): written when colorSpace is not 0; RGB. */
typedef struct AnnotColor {
  uint32_t colorSpace;
  float c[4];
} AnnotColor;

/* Text and Stamp: the icon name (/Name), may be null. */
typedef struct AnnotIconParams {
  const char* icon;
} AnnotIconParams;

/* Line endings (/LE): 0 None, 1 Square, 2 Circle, 3 Diamond, 4 OpenArrow, 5 ClosedArrow
 * (PDF 1.4), 6 Butt, 7 ROpenArrow, 8 RClosedArrow (PDF 1.5). */
typedef struct LineAnnotParams {
  float line[4];
  AnnotColor interior;
  int32_t startEnding;
  int32_t endEnding;
  BorderParams border;
} LineAnnotParams;

/* Square and Circle: rectDiff (/RD, PDF 1.5), border effect 1 cloudy (/BE, PDF 1.5). */
typedef struct SquareAnnotParams {
  AnnotColor interior;
  float rectDiff[4];
  int32_t effectStyle;
  float effectIntensity;
} SquareAnnotParams;

/* `count` (x, y) pairs. */
typedef struct PolyLineAnnotParams {
  int32_t count;
  const float* points;
  int32_t startEnding;
  int32_t endEnding;
  BorderParams border;
  AnnotColor interior;
} PolyLineAnnotParams;

typedef struct PolygonAnnotParams {
  int32_t count;
  const float* points;
  BorderParams border;
  AnnotColor interior;
  int32_t effectStyle;
  float effectIntensity;
} PolygonAnnotParams;

/* symbol 1 writes /Sy /P. */
typedef struct CaretAnnotParams {
  float rectDiff[4];
  int32_t symbol;
} CaretAnnotParams;

/* `count` quadrilaterals of four points P1..P4 (eight values); written as P4 P3 P1 P2. */
typedef struct QuadAnnotParams {
  int32_t count;
  const float* quads;
} QuadAnnotParams;

typedef struct InkStroke {
  int32_t count;
  const float* points;
} InkStroke;

typedef struct InkAnnotParams {
  int32_t count;
  const InkStroke* strokes;
} InkAnnotParams;

/* The popup's text is kept and not written. */
typedef struct PopupTextParams {
  const char16_t* text;
} PopupTextParams;

/* The file is embedded when its page closes (3001 when it cannot be opened then). */
typedef struct AttFileParams {
  const char* path;
  const char* icon;
} AttFileParams;

/* compression (/CO, describes the samples): 0 none, 1 FlateDecode, 2 ASCIIHexDecode,
 * 3 ASCII85Decode, 4 LZWDecode, 5 RunLengthDecode, 6 CCITTFaxDecode, 7 DCTDecode;
 * encoding: 0 Raw, 1 Signed, 2 muLaw, 3 ALaw. */
typedef struct SoundParams {
  uint32_t compression;
  float rate;
  uint32_t channels;
  uint32_t bits;
  uint32_t encoding;
  uint32_t reserved;
  const uint8_t* samples;
  uint32_t count;
} SoundParams;

/* mode 0: the samples are embedded; other values: the sound is the file `path`. */
typedef struct SoundAnnotParams {
  uint32_t mode;
  const char* path;
  SoundParams sound;
  const char* icon;
} SoundAnnotParams;

/* mode: 0 Once, 1 Open, 2 Repeat, 3 Palindrome. Without activationDict, /A is the
 * activation flag. */
typedef struct MovieParams {
  const char* path;
  float aspectWidth;
  float aspectHeight;
  int32_t rotation;
  int32_t poster;
  int32_t showControls;
  int32_t mode;
  int32_t synchronous;
  float start;
  float duration;
  float rate;
  float volume;
  float scale2;
  float scale1;
  uint32_t reserved[2];
  int32_t activation;
  int32_t activationDict;
} MovieParams;

DOCFORGE_API int pl_Annot_SetText(PL_HANDLE handle, const AnnotIconParams* params, const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetStamp(PL_HANDLE handle, const AnnotIconParams* params, const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetLine(PL_HANDLE handle, const LineAnnotParams* params, const MarkupParams* markup);
/* Square and Circle. */
DOCFORGE_API int pl_Annot_SetSquare(PL_HANDLE handle, const SquareAnnotParams* params,
                                    const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetCirle(PL_HANDLE handle, const SquareAnnotParams* params,
                                   const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetPolyLine(PL_HANDLE handle, const PolyLineAnnotParams* params,
                                      const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetPolygon(PL_HANDLE handle, const PolygonAnnotParams* params,
                                     const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetCaret(PL_HANDLE handle, const CaretAnnotParams* params, const MarkupParams* markup);
/* StrikeOut, Highlight, Underline and Squiggly; a second call adds quadrilaterals. */
DOCFORGE_API int pl_Annot_SetStrike(PL_HANDLE handle, const QuadAnnotParams* params, const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetHighlight(PL_HANDLE handle, const QuadAnnotParams* params,
                                       const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetUnderline(PL_HANDLE handle, const QuadAnnotParams* params,
                                       const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetSquiggly(PL_HANDLE handle, const QuadAnnotParams* params,
                                      const MarkupParams* markup);
/* The strokes, drawn in the annotation's colour as its appearance. */
DOCFORGE_API int pl_Annot_SetInk(PL_HANDLE handle, const InkAnnotParams* params, const MarkupParams* markup);
/* A popup annotation of its own: its rectangle (replacing the common one when not all
 * zeros) and open flag. Readers show a popup through the annotation it belongs to, so it
 * is written after a Text note of its own (its /Parent) that takes the common entries, at
 * the common rectangle or, when that is all zeros, at the popup's. */
DOCFORGE_API int pl_Annot_SetPopUp(PL_HANDLE handle, const PopupRectParams* params, const PopupTextParams* text);
DOCFORGE_API int pl_Annot_SetAttFile(PL_HANDLE handle, const AttFileParams* params, const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetSound(PL_HANDLE handle, const SoundAnnotParams* params,
                                   const MarkupParams* markup);
DOCFORGE_API int pl_Annot_SetMovie(PL_HANDLE handle, const MovieParams* params);
/* Free text: the contents drawn in `font` inside the rectangle, lines aligned by
 * `alignment` (0 left, 1 centred, 2 right); the annotation's colour fills the box and the
 * text colour strokes its border. An empty face name or a size of 0 or less gives 3015. */
typedef struct FreeTextParams {
  FontRequest font;
  int32_t alignment;
} FreeTextParams;
DOCFORGE_API int pl_Annot_SetFText(PL_HANDLE handle, const FreeTextParams* params, const MarkupParams* markup);

/* ---- Form text fields ------------------------------------------------------------------
 * A field is defined on the open page by pl_AcroForm_Bgn, pl_AcroForm_SetWCommData and
 * pl_AcroForm_SetTextField (in either order, also inside a form or pattern definition)
 * and pl_AcroForm_End. When the page closes its appearance is drawn in the field's font
 * and it is written with the page's annotations and listed in /AcroForm. */

/* flags: 1 the border colour is given, 2 the background colour, 4 the border. rect in PDF
 * space. Texts may be null; a field without a name is written with a name of its own,
 * "Field" and its object number, as readers know a field by its name. readOnly, required,
 * noExport: non-zero sets the flag. */
typedef struct WidgetCommonData {
  uint32_t flags;
  float rect[4];
  AnnotColor borderColor;
  AnnotColor backgroundColor;
  const char16_t* name;
  const char16_t* userName;
  const char16_t* mappingName;
  int32_t highlight;
  BorderParams border;
  int32_t readOnly;
  int32_t required;
  int32_t noExport;
  int32_t annotFlags;
  const char16_t* value;
} WidgetCommonData;

/* quadding: 0 left, 1 centred, 2 right. A font size of 0 or less is refused with 3015.
 * A password field's value is not written; its appearance shows bullets. */
typedef struct TextFieldData {
  int32_t quadding;
  FontRequest font;
  uint8_t reserved[1384];
  int32_t maxLength;
  int32_t multiline;
  int32_t password;
} TextFieldData;

/* kind 0 begins a text field; other kinds do nothing. */
DOCFORGE_API int pl_AcroForm_Bgn(PL_HANDLE handle, int32_t kind);
DOCFORGE_API int pl_AcroForm_SetWCommData(PL_HANDLE handle, const WidgetCommonData* params);
DOCFORGE_API int pl_AcroForm_SetTextField(PL_HANDLE handle, const TextFieldData* params);
DOCFORGE_API int pl_AcroForm_End(PL_HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif
