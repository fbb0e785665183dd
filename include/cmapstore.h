/* cmapstore: the predefined CJK CMaps of the PDF 1.3, 1.4 and 1.5 CMap sets as constant
 * data, and the two lookups the PDF library uses to name a CMap and to turn character
 * codes into CIDs. */
#ifndef CMAPSTORE_H
#define CMAPSTORE_H

#include <stdint.h>

#if defined(CMAPSTORE_BUILD)
#define CMAPSTORE_API __attribute__((visibility("default")))
#else
#define CMAPSTORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* CMap sets: each PDF version's predefined CMaps, passed as 1 << version level. */
#define CMAPSTORE_SET_PDF13 1
#define CMAPSTORE_SET_PDF14 2
#define CMAPSTORE_SET_PDF15 4

/* One CMap of one set (76 bytes). Callers keep it as an opaque value: they pass `id`
 * back to pr_FindCid and write the strings as the font's CIDSystemInfo. */
typedef struct CmapInfo {
  int32_t id;          /* 0-190, the CMap's index in the tables */
  char registry[32];   /* NUL-terminated, "Adobe" */
  char ordering[32];   /* NUL-terminated: "Japan1", "GB1", "CNS1", "Korea1", "Identity" */
  int32_t supplement;
  int32_t wmode;       /* 1 for vertical CMaps, 0 otherwise */
} CmapInfo;

/* Looks up a CMap by its exact (case-sensitive) name in the set `set_mask` (exactly 1,
 * 2 or 4). Returns 0 and fills *info when the pair is known; 1 otherwise (also for a
 * null name or record), leaving *info untouched. */
CMAPSTORE_API int32_t pr_FindCmap(const char* name, int32_t set_mask, CmapInfo* info);

/* The CID of `code` (the code's bytes read big-endian) in the CMap `id`, looked up in
 * the CMap and then its parent CMaps; 0 when no range holds the code or the id is not
 * one of the table's. */
CMAPSTORE_API int32_t pr_FindCid(int32_t id, int32_t code);

#ifdef __cplusplus
}
#endif

#endif
