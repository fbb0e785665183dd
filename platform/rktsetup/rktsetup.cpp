// The preloaded set-up library: loading it is all the driver asks of it.
#include "rktsetup.h"

extern "C" RKTSETUP_API int rs_version(void) { return 1; }
