// The driver's entry points and hooks with C linkage. The four entry points are the
// library's exports; the hooks are reached through the table DrvEnableDriver hands out.
#pragma once
#include "engine.h"

#if defined(PRINTBRIDGE_BUILD)
#define PRINTBRIDGE_API __attribute__((visibility("default")))
#else
#define PRINTBRIDGE_API
#endif

extern "C" {

PRINTBRIDGE_API int DllEntryPoint(void* module, uint32_t reason, void* reserved);
PRINTBRIDGE_API int DrvEnableDriver(uint32_t engine_version, uint32_t size, DRVENABLEDATA* out);
PRINTBRIDGE_API int DrvQueryDriverInfo(uint32_t mode, void* buffer, uint32_t size,
                                       uint32_t* needed);
PRINTBRIDGE_API void DrvDisableDriver(void);
// What became of the last document this process's driver started, for a host that plays
// jobs in its own process: 0 none was started, 1 it is open, 2 it is in place at `path`
// (where it is now, also when its folder was moved meanwhile), 3 it was not written, for
// the reason in `reason` (`path` the path chosen, when one was). Each text is cut to its
// capacity, the terminator included.
PRINTBRIDGE_API int PbGetDocumentResult(char* path, size_t path_capacity, char* reason, size_t reason_capacity);
// 1 when that document is in place and took the place of a file that was at its path as
// the document was finished (an earlier run's report of the same name); else 0.
PRINTBRIDGE_API int PbDocumentReplacedFile(void);
// 1, with the device and inode of the very file the PDF library wrote (read from the
// descriptor it held until the file took its name), when that document is in place; else
// 0. A host names the document by a path only while that path leads to this file: another
// file may be renamed over it as it takes its name, or afterwards.
PRINTBRIDGE_API int PbGetPlacedDocument(uint64_t* device, uint64_t* inode);
// The log's lines on the faces of that document replaced by the fallback face, each ended
// by '\n', cut to `capacity` with the terminator; gives the capacity the whole text needs.
PRINTBRIDGE_API size_t PbGetReplacedFaces(char* text, size_t capacity);
// Empty when the last document this process's driver started has its job log; else where
// the log would have gone and why it could not be written. Cut to `capacity` with the
// terminator; gives the capacity the whole text needs.
PRINTBRIDGE_API size_t PbGetLogNote(char* text, size_t capacity);
// Empty while the job log this process's driver writes holds all it was given; else the
// log's path and the system's reason it was cut short (a disk that filled during the job),
// "<path>: <reason>".
// Cut as PbGetLogNote's.
PRINTBRIDGE_API size_t PbGetLogLoss(char* text, size_t capacity);
// Empty when every report of this process reached the automation file (PDF_INI); else why
// one did not, as outpicker (or the driver, when outpicker could not be loaded) tells it. Cut to `capacity` with the terminator; gives the
// capacity the whole text needs.
PRINTBRIDGE_API size_t PbGetAutomationNote(char* text, size_t capacity);
// For a host that decides its job's outcome: the job failed for `text` (which document and
// why). When the driver's last report was a success, `text` is reported to the automation
// file with the code of the first failure reported in this process, or 5003 when the driver
// reported none (a failure of the host's own); a failure the driver reported last stays.
PRINTBRIDGE_API void PbReportJobFailure(const char* text);
// For a host that records the job's choice of settings file: empty when it was recorded;
// else why not, and each document started until it is recorded is refused with 5006 and
// that reason, as one whose settings file cannot be read, never written with the defaults.
PRINTBRIDGE_API void PbSetSettingsFailure(const char* reason);

DHPDEV DrvEnablePDEV(DEVMODEW* devmode_in, char16_t* logical_address, uint32_t pattern_count,
                     HSURF* patterns, uint32_t caps_size, GDIINFO* caps, uint32_t devinfo_size,
                     DEVINFO* devinfo, HDEV device, char16_t* device_name, void* printer);
void DrvCompletePDEV(DHPDEV pdev, HDEV device);
void DrvDisablePDEV(DHPDEV pdev);
HSURF DrvEnableSurface(DHPDEV pdev);
void DrvDisableSurface(DHPDEV pdev);
int DrvResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev);

int DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                    XLATEOBJ* xlate, uint32_t hatch);
uint32_t DrvDitherColor(DHPDEV pdev, uint32_t mode, uint32_t rgb, uint32_t* out);
int DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                  BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, uint32_t mix);
int DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                POINTL* brush_origin, uint32_t mix, uint32_t options);
int DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                         BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill,
                         POINTL* brush_origin, uint32_t mix, uint32_t options);
int DrvPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin,
             uint32_t mix);
int DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* target_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
              POINTL* brush_origin, ROP4 rop4);
int DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                RECTL* target_rect, POINTL* source_point);
int DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                  XLATEOBJ* xlate, COLORADJUSTMENT* adjust, POINTL* halftone_origin,
                  RECTL* target_rect, RECTL* source_rect, POINTL* mask_point, uint32_t mode);
int DrvAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* target_rect, RECTL* source_rect, BLENDOBJ* blend);
int DrvTransparentBlt(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                      RECTL* target_rect, RECTL* source_rect, uint32_t transparent_colour,
                      uint32_t reserved);
int DrvGradientFill(SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices,
                    uint32_t vertex_count, void* mesh, uint32_t mesh_count, RECTL* bounds,
                    POINTL* dither_origin, uint32_t mode);
uint32_t DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font);
int DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
               RECTL* extra_rects, RECTL* opaque_rect, BRUSHOBJ* fore, BRUSHOBJ* opaque,
               POINTL* brush_origin, uint32_t mix);
int DrvSendPage(SURFOBJ* surface);
int DrvStartPage(SURFOBJ* surface);
int DrvStartDoc(SURFOBJ* surface, char16_t* doc_name, uint32_t job_id);
int DrvEndDoc(SURFOBJ* surface, uint32_t flags);
uint32_t DrvEscape(SURFOBJ* surface, uint32_t escape, uint32_t in_size, void* in,
                   uint32_t out_size, void* out);
uint32_t DrvDrawEscape(SURFOBJ* surface, uint32_t escape, CLIPOBJ* clip, RECTL* rect,
                       uint32_t in_size, void* in);

}  // extern "C"
