/* engine: stands in for the Windows graphics engine as a user-mode printer driver sees
 * it: the records the engine hands to the driver's hooks (surfaces, paths, clips,
 * brushes, colour translation, transforms, line attributes, string and font objects),
 * the services the driver calls back (surfaces and bitmaps, palettes, bit-block
 * transfers with raster operations, stretching, clips, paths, the abort check, the
 * thread's last error) and, for the host program that plays the engine's part, the
 * calls that build those records and hold the driver's hook table.
 *
 * Everything is written from what a driver expects of the engine; it is not a copy of
 * any vendor header. Integers are natural 64-bit where the engine would pass pointers
 * or sizes; colours are 32-bit values; points in paths are 28.4 fixed point. */
#ifndef PP_ENGINE_H
#define PP_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#if defined(ENGINE_BUILD)
#define ENGINE_API __attribute__((visibility("default")))
#else
#define ENGINE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- basic records ---------------------------------------------------------------- */

typedef int32_t FIX; /* 28.4 fixed point device pixels */

typedef struct POINTL { int32_t x, y; } POINTL;
typedef struct POINTFIX { FIX x, y; } POINTFIX;
typedef struct SIZEL { int32_t cx, cy; } SIZEL;
/* right and bottom are exclusive */
typedef struct RECTL { int32_t left, top, right, bottom; } RECTL;

typedef struct EngDevice* HDEV;       /* the engine's record of one device */
typedef struct EngSurface* HSURF;     /* a surface or bitmap */
typedef struct EngPalette* HPALETTE;
typedef void* DHPDEV;                 /* the driver's device record */
typedef void* DHSURF;                 /* the driver's surface record */

/* ---- the thread's last error ------------------------------------------------------ */

enum {
  ENG_ERROR_INVALID_PARAMETER = 87,
  ENG_ERROR_INSUFFICIENT_BUFFER = 122,
  ENG_ERROR_PRINT_CANCELLED = 63,
  ENG_ERROR_INVALID_LEVEL = 124,
  ENG_ERROR_MORE_DATA = 234,
  ENG_ERROR_FILE_NOT_FOUND = 2,
  ENG_ERROR_TOO_MANY_OPEN_FILES = 4,
  ENG_ERROR_ACCESS_DENIED = 5,
  ENG_ERROR_NOT_ENOUGH_MEMORY = 8,
  ENG_ERROR_READ_FAULT = 30,
  ENG_ERROR_OLD_WIN_VERSION = 119,
  ENG_ERROR_CANCELLED = 1223,
};
ENGINE_API void EngSetLastError(uint32_t code);
ENGINE_API uint32_t EngGetLastError(void);

/* ---- driver enable records -------------------------------------------------------- */

typedef struct DRVFN {
  uint32_t iFunc; /* the driver-interface function index */
  void* pfn;
} DRVFN;

typedef struct DRVENABLEDATA {
  uint32_t iDriverVersion;
  uint32_t c;
  DRVFN* pdrvfn;
} DRVENABLEDATA;

enum {
  ENG_DDI_VERSION = 0x20000,
  /* function indices of the hooks */
  INDEX_DrvEnablePDEV = 0,
  INDEX_DrvCompletePDEV = 1,
  INDEX_DrvDisablePDEV = 2,
  INDEX_DrvEnableSurface = 3,
  INDEX_DrvDisableSurface = 4,
  INDEX_DrvResetPDEV = 7,
  INDEX_DrvDisableDriver = 8,
  INDEX_DrvRealizeBrush = 12,
  INDEX_DrvDitherColor = 13,
  INDEX_DrvStrokePath = 14,
  INDEX_DrvFillPath = 15,
  INDEX_DrvStrokeAndFillPath = 16,
  INDEX_DrvPaint = 17,
  INDEX_DrvBitBlt = 18,
  INDEX_DrvCopyBits = 19,
  INDEX_DrvStretchBlt = 20,
  INDEX_DrvTextOut = 23,
  INDEX_DrvEscape = 24,
  INDEX_DrvDrawEscape = 25,
  INDEX_DrvSendPage = 32,
  INDEX_DrvStartPage = 33,
  INDEX_DrvEndDoc = 34,
  INDEX_DrvStartDoc = 35,
  INDEX_DrvGetGlyphMode = 37,
  INDEX_DrvGradientFill = 68,
  INDEX_DrvAlphaBlend = 71,
  INDEX_DrvTransparentBlt = 74,
  INDEX_LAST = 96,
};

/* Which drawing calls the engine sends to the driver for an associated surface. */
enum {
  HOOK_BITBLT = 0x00001,
  HOOK_STRETCHBLT = 0x00002,
  HOOK_TEXTOUT = 0x00008,
  HOOK_PAINT = 0x00010,
  HOOK_STROKEPATH = 0x00020,
  HOOK_FILLPATH = 0x00040,
  HOOK_STROKEANDFILLPATH = 0x00080,
  HOOK_COPYBITS = 0x00400,
  HOOK_SYNCHRONIZEACCESS = 0x04000,
  HOOK_TRANSPARENTBLT = 0x08000,
  HOOK_ALPHABLEND = 0x10000,
  HOOK_GRADIENTFILL = 0x20000,
};

/* ---- device capabilities ---------------------------------------------------------- */

typedef struct CIECHROMA { int32_t x, y, Y; } CIECHROMA;

/* 30 signed values: the chromaticities of red, green, blue, cyan, magenta, yellow and
 * the alignment white, the three gammas and the dye densities. */
typedef struct COLORINFO {
  CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  int32_t RedGamma, GreenGamma, BlueGamma;
  int32_t MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye;
  int32_t YellowInMagentaDye, CyanInYellowDye, MagentaInYellowDye;
} COLORINFO;

typedef struct GDIINFO {
  uint32_t ulVersion;
  uint32_t ulTechnology;
  int32_t ulHorzSize; /* negative: micrometres */
  int32_t ulVertSize;
  uint32_t ulHorzRes;
  uint32_t ulVertRes;
  uint32_t cBitsPixel;
  uint32_t cPlanes;
  uint32_t ulNumColors;
  uint32_t flRaster;
  uint32_t ulLogPixelsX;
  uint32_t ulLogPixelsY;
  uint32_t flTextCaps;
  uint32_t ulDACRed, ulDACGreen, ulDACBlue;
  uint32_t ulAspectX;
  uint32_t ulAspectY;
  uint32_t ulAspectXY;
  int32_t xStyleStep;
  int32_t yStyleStep;
  int32_t denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  uint32_t ulNumPalReg;
  COLORINFO ciDevice;
  uint32_t ulDevicePelsDPI;
  uint32_t ulPrimaryOrder;
  uint32_t ulHTPatternSize;
  uint32_t ulHTOutputFormat;
  uint32_t flHTFlags;
  uint32_t ulVRefresh;
  uint32_t ulBltAlignment;
  uint32_t ulPanningHorzRes;
  uint32_t ulPanningVertRes;
  uint32_t xPanningAlignment;
  uint32_t yPanningAlignment;
  uint32_t cxHTPat;
  uint32_t cyHTPat;
  uint8_t* pHTPatA;
  uint8_t* pHTPatB;
  uint8_t* pHTPatC;
  uint32_t flShadeBlend;
  uint32_t ulPhysicalPixelCharacteristics;
  uint32_t ulPhysicalPixelGamma;
} GDIINFO;

typedef struct LOGFONTW_LITE {
  int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
  uint8_t lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
  char16_t lfFaceName[32];
} LOGFONTW_LITE;

typedef struct DEVINFO {
  uint32_t flGraphicsCaps;
  LOGFONTW_LITE lfDefaultFont;
  LOGFONTW_LITE lfAnsiVarFont;
  LOGFONTW_LITE lfAnsiFixFont;
  uint32_t cFonts;
  uint32_t iDitherFormat;
  uint16_t cxDither;
  uint16_t cyDither;
  HPALETTE hpalDefault;
  uint32_t flGraphicsCaps2;
} DEVINFO;

/* ---- bitmaps and surfaces --------------------------------------------------------- */

enum {
  BMF_1BPP = 1, BMF_4BPP = 2, BMF_8BPP = 3, BMF_16BPP = 4, BMF_24BPP = 5, BMF_32BPP = 6,
};
enum { STYPE_BITMAP = 0, STYPE_DEVICE = 1 };
enum { BMF_TOPDOWN = 0x1, BMF_ZEROINIT = 0x4 };

/* A locked surface. Bitmaps have bits; a device surface has none and is drawn only
 * through the driver's hooks. pvScan0 is the first scan line; lDelta the signed step
 * between scan lines. 24-bit pixels are stored blue, green, red. */
typedef struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  size_t cjBits;
  void* pvBits;
  void* pvScan0;
  int64_t lDelta;
  uint32_t iUniq;
  uint32_t iBitmapFormat;
  uint16_t iType;
  uint16_t fjBitmap;
} SURFOBJ;

/* width: bytes per scan line (0 = computed, 4-byte aligned); bits: caller's memory or
 * null for engine-owned memory. */
ENGINE_API HSURF EngCreateBitmap(SIZEL size, int64_t width, uint32_t format,
                                 uint32_t flags, void* bits);
ENGINE_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, uint32_t format);
ENGINE_API int EngAssociateSurface(HSURF surface, HDEV device, uint32_t hooks);
ENGINE_API int EngDeleteSurface(HSURF surface);
ENGINE_API SURFOBJ* EngLockSurface(HSURF surface);
ENGINE_API void EngUnlockSurface(SURFOBJ* surface);
ENGINE_API int EngEraseSurface(SURFOBJ* surface, const RECTL* rect, uint32_t colour);
/* The hook flags a surface was associated with (0 for none). */
ENGINE_API uint32_t EngSurfaceHooks(HSURF surface);

/* ---- palettes and colour translation ---------------------------------------------- */

enum { PAL_INDEXED = 0x1, PAL_BITFIELDS = 0x2, PAL_RGB = 0x4, PAL_BGR = 0x8 };

ENGINE_API HPALETTE EngCreatePalette(uint32_t mode, uint32_t count, const uint32_t* colours,
                                     uint32_t red, uint32_t green, uint32_t blue);
ENGINE_API int EngDeletePalette(HPALETTE palette);
/* Number of palettes alive in the process (for leak checks in tests). */
ENGINE_API int64_t EngLivePaletteCount(void);

enum { XO_TRIVIAL = 0x1, XO_TABLE = 0x2 };
enum { XO_SRCPALETTE = 1, XO_DESTPALETTE = 2 };

typedef struct XLATEOBJ {
  uint32_t iUniq;
  uint32_t flXlate;
  uint16_t iSrcType;
  uint16_t iDstType;
  uint32_t cEntries;
  const uint32_t* pulXlate;
} XLATEOBJ;

/* A source colour (an index for a paletted source) as a device colour. */
ENGINE_API uint32_t XLATEOBJ_iXlate(XLATEOBJ* xlate, uint32_t colour);
/* Copies up to count entries of the source or destination palette; the number copied. */
ENGINE_API uint32_t XLATEOBJ_cGetPalette(XLATEOBJ* xlate, uint32_t which, uint32_t count,
                                         uint32_t* out);
/* Host side: a translation from source to destination palette (either may be null,
 * meaning 24-bit device colours); trivial when both are the same or null. */
ENGINE_API XLATEOBJ* EngCreateXlate(HPALETTE source, HPALETTE destination);
ENGINE_API void EngDeleteXlate(XLATEOBJ* xlate);

/* ---- transforms ------------------------------------------------------------------- */

typedef struct XFORML { float eM11, eM12, eM21, eM22, eDx, eDy; } XFORML;
enum { GX_IDENTITY = 0, GX_OFFSET = 1, GX_SCALE = 2, GX_GENERAL = 3 };
typedef struct XFORMOBJ { uint32_t ulReserved; } XFORMOBJ;

/* Copies the matrix and gives its complexity. */
ENGINE_API uint32_t XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out);
/* Host side: a transform object holding a copy of the matrix. */
ENGINE_API XFORMOBJ* EngCreateXform(const XFORML* matrix);
ENGINE_API void EngDeleteXform(XFORMOBJ* xform);

/* ---- line attributes -------------------------------------------------------------- */

typedef union FLOAT_LONG { float e; int32_t l; } FLOAT_LONG;
enum { LA_GEOMETRIC = 0x1, LA_ALTERNATE = 0x2, LA_STARTGAP = 0x4, LA_STYLED = 0x8 };
enum { JOIN_ROUND = 0, JOIN_BEVEL = 1, JOIN_MITER = 2 };
enum { ENDCAP_ROUND = 0, ENDCAP_SQUARE = 1, ENDCAP_BUTT = 2 };

typedef struct LINEATTRS {
  uint32_t fl;
  uint32_t iJoin;
  uint32_t iEndCap;
  FLOAT_LONG elWidth;
  float eMiterLimit;
  uint32_t cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS;

/* ---- paths ------------------------------------------------------------------------ */

enum { PO_BEZIERS = 0x1, PO_ELLIPSE = 0x2, PO_ALL_INTEGERS = 0x4 };
enum {
  PD_BEGINSUBPATH = 0x1, PD_ENDSUBPATH = 0x2, PD_RESETSTYLE = 0x4,
  PD_CLOSEFIGURE = 0x8, PD_BEZIERS = 0x10,
};

typedef struct PATHOBJ {
  uint32_t fl;
  uint32_t cCurves;
} PATHOBJ;

/* One enumeration record: count points of one kind of one subpath. The points belong
 * to the path and stay valid until the next enumeration call. */
typedef struct PATHDATA {
  uint32_t flags;
  uint32_t count;
  POINTFIX* pptfx;
} PATHDATA;

ENGINE_API void PATHOBJ_vEnumStart(PATHOBJ* path);
/* Fills the next record; non-zero while more records follow this one. */
ENGINE_API int PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
ENGINE_API void PATHOBJ_vGetBounds(PATHOBJ* path, RECTL* bounds);

/* Building paths (the host's side). */
ENGINE_API PATHOBJ* EngCreatePath(void);
ENGINE_API void EngDeletePath(PATHOBJ* path);
ENGINE_API int PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
ENGINE_API int PATHOBJ_bPolyLineTo(PATHOBJ* path, const POINTFIX* points, uint32_t count);
/* count is a multiple of 3: two control points and an end point per curve. */
ENGINE_API int PATHOBJ_bPolyBezierTo(PATHOBJ* path, const POINTFIX* points, uint32_t count);
ENGINE_API int PATHOBJ_bCloseFigure(PATHOBJ* path);

/* ---- clips ------------------------------------------------------------------------ */

enum { DC_TRIVIAL = 0, DC_RECT = 1, DC_COMPLEX = 3 };
enum { FC_RECT = 1, FC_RECT4 = 2, FC_COMPLEX = 3 };
/* CLIPOBJ::iMode: the clip is its rectangles, or its area is a path whose bounds are its
 * only rectangle. */
enum { TC_RECTANGLES = 0, TC_PATHOBJ = 2 };
enum { CT_RECTANGLES = 0 };
enum { CD_ANY = 4 };
enum { OC_BANK_CLIP = 1 };

typedef struct CLIPOBJ {
  uint32_t iUniq;
  RECTL rclBounds;
  uint8_t iDComplexity;
  uint8_t iFComplexity;
  uint8_t iMode;
  uint8_t fjOptions;
} CLIPOBJ;

/* A batch of clip rectangles as the driver asks for them with CLIPOBJ_bEnum. */
typedef struct ENUMRECTS {
  uint32_t c;
  RECTL arcl[1];
} ENUMRECTS;

/* Starts the walk of the clip's rectangles; the count when it is known, else 0xFFFFFFFF. */
ENGINE_API uint32_t CLIPOBJ_cEnumStart(CLIPOBJ* clip, int all, uint32_t type,
                                       uint32_t direction, uint32_t limit);
/* Fills as many rectangles as bytes allows; non-zero while more follow. */
ENGINE_API int CLIPOBJ_bEnum(CLIPOBJ* clip, uint32_t bytes, ENUMRECTS* out);
/* The clip's outline as a path owned by the caller (EngDeletePath). */
ENGINE_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip);

ENGINE_API CLIPOBJ* EngCreateClip(void);
ENGINE_API void EngDeleteClip(CLIPOBJ* clip);
/* Host side: the clip becomes these rectangles (one gives DC_RECT, none DC_TRIVIAL) or
 * the area inside a path (DC_COMPLEX). */
ENGINE_API int EngClipSetRects(CLIPOBJ* clip, const RECTL* rects, uint32_t count);
ENGINE_API int EngClipSetPath(CLIPOBJ* clip, PATHOBJ* path);
/* Host side: `clip` becomes the area of `from` inside the rectangle: its rectangles cut
 * to it, and a path clip's path kept with bounds within it; 0 (clip unchanged) when
 * nothing is left. */
ENGINE_API int EngClipCopyWithin(CLIPOBJ* clip, CLIPOBJ* from, const RECTL* rect);

/* ---- brushes ---------------------------------------------------------------------- */

enum { BR_CMYKCOLOR = 0x4, BR_HOST_ICM = 0x8 };

typedef struct BRUSHOBJ {
  uint32_t iSolidColor; /* 0xFFFFFFFF for a pattern brush */
  void* pvRbrush;
  uint32_t flColorType;
} BRUSHOBJ;

/* The brush's colour as an RGB value (red in bits 0-7). */
ENGINE_API uint32_t BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush);
/* Allocates the driver's realisation (zero-filled, owned by the brush). */
ENGINE_API void* BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, uint32_t size);
/* The driver's realisation; realises the brush through the device's DrvRealizeBrush
 * hook when it has none yet. Null when the brush cannot be realised. */
ENGINE_API void* BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);

/* Host side. device colour: blue in bits 0-7. A pattern brush takes a bitmap (copied
 * by reference, the caller keeps it alive) and a hatch index (6 or more for bitmap
 * patterns); target is the surface the brush is realised for. */
ENGINE_API BRUSHOBJ* EngCreateSolidBrush(uint32_t device_colour, uint32_t rgb_colour);
ENGINE_API BRUSHOBJ* EngCreatePatternBrush(SURFOBJ* target, HSURF pattern, uint32_t hatch,
                                           XLATEOBJ* xlate, uint32_t rgb_colour);
ENGINE_API void EngDeleteBrush(BRUSHOBJ* brush);

/* ---- colour adjustment ------------------------------------------------------------ */

typedef struct COLORADJUSTMENT {
  uint16_t caSize, caFlags, caIlluminantIndex;
  uint16_t caRedGamma, caGreenGamma, caBlueGamma;
  uint16_t caReferenceBlack, caReferenceWhite;
  int16_t caContrast, caBrightness, caColorfulness, caRedGreenTint;
} COLORADJUSTMENT;

/* ---- bit-block transfers ---------------------------------------------------------- */

typedef uint32_t ROP4; /* low byte: foreground ROP3, next byte: background ROP3 */

/* Any target: a device surface with hooks is drawn by rendering into a temporary
 * 24-bit bitmap and calling the device's DrvCopyBits. */
ENGINE_API int EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                         XLATEOBJ* xlate, const RECTL* target_rect, const POINTL* source_point,
                         const POINTL* mask_point, BRUSHOBJ* brush, const POINTL* brush_origin,
                         ROP4 rop4);
ENGINE_API int EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                           const RECTL* target_rect, const POINTL* source_point);
ENGINE_API int EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* xlate, COLORADJUSTMENT* adjust,
                             const POINTL* halftone_origin, const RECTL* target_rect,
                             const RECTL* source_rect, const POINTL* mask_point, uint32_t mode);

/* The result of one ROP3 on one byte of destination, source and pattern bits. */
ENGINE_API uint8_t EngApplyRop3(uint8_t rop3, uint8_t dest, uint8_t source, uint8_t pattern);

/* ---- printer settings record ------------------------------------------------------- */

/* The public part of the printer settings record as the engine hands it to the driver;
 * dmDriverExtra private bytes follow it in the same allocation. Its sizes by version:
 * 188 bytes for 0x320, 212 for 0x400, 220 for 0x401 (this record). */
typedef struct DEVMODEW {
  char16_t dmDeviceName[32];
  uint16_t dmSpecVersion;
  uint16_t dmDriverVersion;
  uint16_t dmSize;
  uint16_t dmDriverExtra;
  uint32_t dmFields;
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  char16_t dmFormName[32];
  uint16_t dmLogPixels;
  uint32_t dmBitsPerPel;
  uint32_t dmPelsWidth;
  uint32_t dmPelsHeight;
  uint32_t dmDisplayFlags;
  uint32_t dmDisplayFrequency;
  uint32_t dmICMMethod;
  uint32_t dmICMIntent;
  uint32_t dmMediaType;
  uint32_t dmDitherType;
  uint32_t dmReserved1;
  uint32_t dmReserved2;
  uint32_t dmPanningWidth;
  uint32_t dmPanningHeight;
} DEVMODEW;

enum {
  DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4, DM_PAPERWIDTH = 0x8,
  DM_SCALE = 0x10, DM_COPIES = 0x100, DM_DEFAULTSOURCE = 0x200, DM_PRINTQUALITY = 0x400,
  DM_COLOR = 0x800, DM_DUPLEX = 0x1000, DM_YRESOLUTION = 0x2000, DM_TTOPTION = 0x4000,
  DM_COLLATE = 0x8000, DM_FORMNAME = 0x10000,
};

/* ---- text: string and font objects ------------------------------------------------- */

typedef struct GLYPHPOS {
  uint32_t hg;   /* glyph handle (the glyph index of the face) */
  void* pgdf;
  POINTL ptl;    /* the glyph's origin in device pixels */
} GLYPHPOS;

/* SO_FLAG_DEFAULT_PLACEMENT: the engine placed the glyphs itself, each where the one before
 * it ends in the font's own advances (a text call without widths); a string without it
 * has the positions its caller gave. */
enum { SO_GLYPHINDEX_TEXT = 0x4000, SO_FLAG_DEFAULT_PLACEMENT = 0x1 };

typedef struct STROBJ {
  uint32_t cGlyphs;
  uint32_t flAccel;
  uint32_t ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;       /* all positions at once, or null: enumerate */
  char16_t* pwszOrg;   /* the characters (glyph indices with SO_GLYPHINDEX_TEXT) */
} STROBJ;

ENGINE_API void STROBJ_vEnumStart(STROBJ* string);
/* The next batch of positions; non-zero while more follow. */
ENGINE_API int STROBJ_bEnum(STROBJ* string, uint32_t* count, GLYPHPOS** positions);

enum { FO_TYPE_TRUETYPE = 0x4, FO_SIM_BOLD = 0x2000, FO_SIM_ITALIC = 0x4000,
       FO_VERT_FACE = 0x8000 };

typedef struct FONTOBJ {
  uint32_t iUniq;
  uint32_t iFace;
  uint32_t cxMax;
  uint32_t flFontType;
  uintptr_t iTTUniq;
  uintptr_t iFile;
  SIZEL sizLogResPpi;
  uint32_t ulStyleSize;
  void* pvConsumer;
  void* pvProducer;
} FONTOBJ;

/* The font's metrics as the driver reads them; names are UTF-16. */
typedef struct IFIMETRICS {
  char16_t familyName[64];
  char16_t styleName[64];
  char16_t faceName[64];
  uint16_t usWinWeight;
  uint16_t fwdUnitsPerEm;
  int16_t fwdWinAscender;
  int16_t fwdWinDescender;
  uint32_t fsSelection;
} IFIMETRICS;

/* A run of Unicode values mapped to consecutive entries of the glyph handle list. */
typedef struct WCRUN {
  char16_t wcLow;
  uint16_t cGlyphs;
  uint32_t* phg;
} WCRUN;

typedef struct FD_GLYPHSET {
  uint32_t cGlyphsSupported;
  uint32_t cRuns;
  WCRUN* awcrun;
} FD_GLYPHSET;

/* One glyph's metrics: its handle and its advance along the baseline in 28.4 device
 * pixels. */
typedef struct GLYPHDATA {
  uint32_t hg;
  FIX fxD;
} GLYPHDATA;

enum { FO_HGLYPHS = 0, FO_GLYPHBITS = 1, FO_PATHOBJ = 2 };

ENGINE_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font);
/* The metrics of one glyph (count 1; any mode): 1 with *glyph_data pointing at a record
 * the font owns until the next call, 0 when the font cannot load the glyph. */
ENGINE_API uint32_t FONTOBJ_cGetGlyphs(FONTOBJ* font, uint32_t mode, uint32_t count,
                                       uint32_t* glyphs, void** glyph_data);
ENGINE_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font);
/* The font's Unicode to glyph-handle runs (owned by the font object). */
ENGINE_API FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* font);

/* Host side. A font object from a font file (face index in a collection), at a
 * transform from font units per em to device pixels; null when the file cannot be
 * opened or read, errno then saying why (0 for a file that holds no such face). A face
 * the file holds whose bytes FreeType cannot read (cut short, a table damaged) gives a
 * substitute, as the system substitutes a face it cannot load: named by the file, every
 * character its .notdef, half an em wide; EngHostFontTrouble says why.
 * flags: FO_SIM_BOLD, FO_SIM_ITALIC, FO_VERT_FACE. */
ENGINE_API FONTOBJ* EngHostCreateFont(const char* path, uint32_t face_index,
                                     const XFORML* transform, uint32_t flags);
/* Why a substitute font's face could not be read; null for a face read. */
ENGINE_API const char* EngHostFontTrouble(FONTOBJ* font);
ENGINE_API void EngHostDeleteFont(FONTOBJ* font);
/* The glyph handle of a character of any plane (0 when the font has none) and the length of a glyph's
 * advance in device pixels under the font's transform (along its baseline). */
ENGINE_API uint32_t EngHostGlyphOf(FONTOBJ* font, uint32_t character);
ENGINE_API int32_t EngHostGlyphAdvance(FONTOBJ* font, uint32_t glyph);
/* A string object of count characters (or glyph indices with glyph_indices non-zero)
 * at the given positions; every position given at once when all_at_once is non-zero,
 * else in batches of batch positions. For characters the glyph handles come from the
 * font's character map. With a font the background box holds every glyph's cell (its
 * advance by the face's ascender and descender), else only the positions. */
ENGINE_API STROBJ* EngHostCreateString(FONTOBJ* font, const char16_t* text, uint32_t count,
                                       const POINTL* positions, int glyph_indices,
                                       int all_at_once, uint32_t batch);
/* The string object EngHostCreateString makes, with the positions a text call without
 * widths gets: the first unit at the origin (x, y), each next one where the one before
 * it ends along the font's baseline, at the nearest whole pixel. A unit advances as
 * EngHostGlyphAdvance gives its glyph's advance; a surrogate pair advances at its first
 * unit by its character's glyph, and its second unit and a variation selector take no
 * room. The string is marked SO_FLAG_DEFAULT_PLACEMENT. Null without a font. */
ENGINE_API STROBJ* EngHostLayOutString(FONTOBJ* font, const char16_t* text, uint32_t count,
                                       int32_t x, int32_t y, int glyph_indices, int all_at_once,
                                       uint32_t batch);
ENGINE_API void EngHostDeleteString(STROBJ* string);

/* ---- gradient and alpha records ---------------------------------------------------- */

typedef struct TRIVERTEX {
  int32_t x, y;
  uint16_t Red, Green, Blue, Alpha;
} TRIVERTEX;

/* The mesh records of a gradient fill: two vertex indices of a rectangle, three of a
 * triangle; the modes. */
typedef struct GRADIENT_RECT { uint32_t UpperLeft, LowerRight; } GRADIENT_RECT;
typedef struct GRADIENT_TRIANGLE { uint32_t Vertex1, Vertex2, Vertex3; } GRADIENT_TRIANGLE;
enum { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2 };

/* Shades rectangles (colours interpolated across or down) or triangles (interpolated
 * between their corners) into the target inside the clip; a device target is drawn
 * through the driver's copy hook. Vertex colours are 16-bit per channel. */
ENGINE_API int EngGradientFill(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* xlate,
                               const TRIVERTEX* vertices, uint32_t vertex_count, const void* mesh,
                               uint32_t mesh_count, const RECTL* bounds, const POINTL* dither_origin,
                               uint32_t mode);

typedef struct BLENDFUNCTION {
  uint8_t BlendOp, BlendFlags, SourceConstantAlpha, AlphaFormat;
} BLENDFUNCTION;
typedef struct BLENDOBJ { BLENDFUNCTION BlendFunction; } BLENDOBJ;
/* AlphaFormat: the source's fourth byte is its alpha, its colours premultiplied by it. */
enum { AC_SRC_OVER = 0, AC_SRC_ALPHA = 1 };

/* Blends the source stretched over the target rectangle into the target: each colour is
 * the source at the constant alpha (and, with AC_SRC_ALPHA on a 32-bit source, its own
 * alpha) over what lies there. A device target is drawn through the driver's copy hook. */
ENGINE_API int EngAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                             const RECTL* target_rect, const RECTL* source_rect, const BLENDOBJ* blend);

/* ---- the driver's hooks, as the engine calls them ------------------------------------ */

typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* devmode_in, char16_t* logical_address,
                                    uint32_t pattern_count, HSURF* patterns, uint32_t caps_size,
                                    GDIINFO* caps, uint32_t devinfo_size, DEVINFO* devinfo,
                                    HDEV device, char16_t* device_name, void* printer);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV pdev, HDEV device);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV pdev);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV pdev);
typedef void (*PFN_DrvDisableSurface)(DHPDEV pdev);
typedef int (*PFN_DrvResetPDEV)(DHPDEV old_pdev, DHPDEV new_pdev);
typedef void (*PFN_DrvDisableDriver)(void);
typedef int (*PFN_DrvRealizeBrush)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                   SURFOBJ* mask, XLATEOBJ* xlate, uint32_t hatch);
typedef uint32_t (*PFN_DrvDitherColor)(DHPDEV pdev, uint32_t mode, uint32_t rgb,
                                       uint32_t* out);
typedef int (*PFN_DrvStrokePath)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                 XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brush_origin,
                                 LINEATTRS* line, uint32_t mix);
typedef int (*PFN_DrvFillPath)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                               POINTL* brush_origin, uint32_t mix, uint32_t options);
typedef int (*PFN_DrvStrokeAndFillPath)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                        XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* line,
                                        BRUSHOBJ* fill, POINTL* brush_origin, uint32_t mix,
                                        uint32_t options);
typedef int (*PFN_DrvPaint)(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush,
                            POINTL* brush_origin, uint32_t mix);
typedef int (*PFN_DrvBitBlt)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point,
                             POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin,
                             ROP4 rop4);
typedef int (*PFN_DrvCopyBits)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                               XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point);
typedef int (*PFN_DrvStretchBlt)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                 CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjust,
                                 POINTL* halftone_origin, RECTL* target_rect,
                                 RECTL* source_rect, POINTL* mask_point, uint32_t mode);
typedef int (*PFN_DrvTextOut)(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                              RECTL* extra_rects, RECTL* opaque_rect, BRUSHOBJ* fore,
                              BRUSHOBJ* opaque, POINTL* brush_origin, uint32_t mix);
typedef uint32_t (*PFN_DrvEscape)(SURFOBJ* surface, uint32_t escape, uint32_t in_size,
                                  void* in, uint32_t out_size, void* out);
typedef uint32_t (*PFN_DrvDrawEscape)(SURFOBJ* surface, uint32_t escape, CLIPOBJ* clip,
                                      RECTL* rect, uint32_t in_size, void* in);
typedef int (*PFN_DrvSendPage)(SURFOBJ* surface);
typedef int (*PFN_DrvStartPage)(SURFOBJ* surface);
typedef int (*PFN_DrvStartDoc)(SURFOBJ* surface, char16_t* doc_name, uint32_t job_id);
typedef int (*PFN_DrvEndDoc)(SURFOBJ* surface, uint32_t flags);
typedef uint32_t (*PFN_DrvGetGlyphMode)(DHPDEV pdev, FONTOBJ* font);
typedef int (*PFN_DrvGradientFill)(SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate,
                                   TRIVERTEX* vertices, uint32_t vertex_count, void* mesh,
                                   uint32_t mesh_count, RECTL* bounds, POINTL* dither_origin,
                                   uint32_t mode);
typedef int (*PFN_DrvAlphaBlend)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                 XLATEOBJ* xlate, RECTL* target_rect, RECTL* source_rect,
                                 BLENDOBJ* blend);
typedef int (*PFN_DrvTransparentBlt)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                     XLATEOBJ* xlate, RECTL* target_rect, RECTL* source_rect,
                                     uint32_t transparent_colour, uint32_t reserved);

/* The exports of a printer driver. */
typedef int (*PFN_DrvEnableDriver)(uint32_t engine_version, uint32_t size, DRVENABLEDATA* out);
typedef int (*PFN_DrvQueryDriverInfo)(uint32_t mode, void* buffer, uint32_t size,
                                      uint32_t* needed);
enum { DRVQUERY_USERMODE = 1 };

/* ---- abort check ------------------------------------------------------------------ */

/* Non-zero when the job that draws on this surface was cancelled. */
ENGINE_API int EngCheckAbort(SURFOBJ* surface);

/* ---- the host's device record ------------------------------------------------------ */

/* A device for the driver whose enable record is given; the hook table is copied. */
ENGINE_API HDEV EngHostCreateDevice(const DRVENABLEDATA* driver);
ENGINE_API void EngHostDeleteDevice(HDEV device);
/* The driver's hook for a function index, or null. */
ENGINE_API void* EngHostGetHook(HDEV device, uint32_t index);
/* Keeps the driver's device record for surfaces associated with this device. */
ENGINE_API void EngHostSetDriverDevice(HDEV device, DHPDEV pdev);
/* Marks the device's job as cancelled (or not). */
ENGINE_API void EngHostSetAbort(HDEV device, int aborted);
/* Makes the next n-th call of EngAssociateSurface fail (0: never); for tests. */
ENGINE_API void EngHostFailAssociate(HDEV device, int nth);
/* Number of surfaces alive in the process (for leak checks). */
ENGINE_API int64_t EngLiveSurfaceCount(void);

#ifdef __cplusplus
}
#endif

#endif
