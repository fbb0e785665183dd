// The library's exception object.
#include "zylbase.h"

// The texts are taken by value and moved in, so temporaries are never copied.
ZLError::ZLError(uint16_t code, ZLString message, ZLString detail, int systemError)
    : code_(code), message_(std::move(message)), detail_(std::move(detail)), systemError_(systemError) {}
