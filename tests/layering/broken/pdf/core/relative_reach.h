// Fixture: a core header that reaches the interactive layer through a relative path.
#include "../interactive/outline.h"
