// Fixture: a core file that reaches up into the graphics layer.
#include "core/serializer.h"
#include "graphics/content_gate.h"
