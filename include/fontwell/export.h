/* Export marker of the font service library fontwell. */
#ifndef FONTWELL_EXPORT_H
#define FONTWELL_EXPORT_H

#if defined(FONTWELL_BUILD)
#define FONTWELL_API __attribute__((visibility("default")))
#else
#define FONTWELL_API
#endif

#endif
