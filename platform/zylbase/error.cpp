// The library's exception object.
#include "zylbase.h"

ZLError::ZLError(uint16_t code, ZLString message, ZLString detail)
    : code_(code), message_(std::move(message)), detail_(std::move(detail)) {}
