// Fixture: a public header that includes only its own folder and the system.
#include <stdint.h>

#include "platform_types_free.h"
