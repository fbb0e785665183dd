/* rktsetup: stands in for the outside set-up library that the printer driver preloads
 * with its library set at the start of a document. Nothing calls into it; it only has
 * to exist in the product folder and load. */
#ifndef PP_RKTSETUP_H
#define PP_RKTSETUP_H

#if defined(RKTSETUP_BUILD)
#define RKTSETUP_API __attribute__((visibility("default")))
#else
#define RKTSETUP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, so that it has one export to look up. */
RKTSETUP_API int rs_version(void);

#ifdef __cplusplus
}
#endif

#endif
