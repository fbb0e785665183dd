// Export marker of the winservices stand-in.
#pragma once

#if defined(WINSVC_BUILD)
#define WINSVC_API __attribute__((visibility("default")))
#else
#define WINSVC_API
#endif
