// Fixture: a public header that takes its types from a platform stand-in.
#include <stdint.h>

#include "win/dialogs.h"
