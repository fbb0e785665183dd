// Fixture: a core header whose includes all stay in the core or outside the tree.
#include <string>

#include "core/text_state.h"
#include "text_encoding.h"
