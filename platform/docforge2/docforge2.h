/* docforge2: stands in for the outside module from which the printer driver binds its
 * PDF operations. It exports drv_pl_<Name> for each name in operations.list; each takes
 * the arguments and gives the result of docforge's pl_<Name>, bound by name from the
 * docforge library in the same folder when docforge2 is loaded. The forwarders pass the
 * caller's registers and stack on unchanged, so they stay exact whatever each pl_
 * function's parameters are. An operation docforge does not export returns
 * DOCFORGE2_MISSING_OPERATION.
 *
 * The test build `docforge2_recording` counts the calls, can record their names and can
 * make the n-th call fail with a given code without calling docforge:
 *   PP_DOCFORGE2_FAIL_AT   the 1-based number of the call that fails (unset: none)
 *   PP_DOCFORGE2_FAIL_CODE its result (default 3001)
 *   PP_DOCFORGE2_RECORD    a file to which each call's operation name is appended */
#ifndef PP_DOCFORGE2_H
#define PP_DOCFORGE2_H

#include <stdint.h>

#if defined(DOCFORGE2_BUILD)
#define DOCFORGE2_API __attribute__((visibility("default")))
#else
#define DOCFORGE2_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { DOCFORGE2_MISSING_OPERATION = 5001 };

/* The number of operations and the name of one (without the "drv_pl_" prefix). */
DOCFORGE2_API int docforge2_operation_count(void);
DOCFORGE2_API const char* docforge2_operation_name(int index);
/* Whether docforge exported the operation when docforge2 was loaded. */
DOCFORGE2_API int docforge2_operation_bound(int index);

/* Recording build only: calls so far, and the failure set-up (0: no failure). */
DOCFORGE2_API int64_t docforge2_call_count(void);
DOCFORGE2_API void docforge2_fail_call(int64_t nth, int code);

#ifdef __cplusplus
}
#endif

#endif
