// Resource identifiers of the desktop program, shared by its resource
// script and its code.
#pragma once

#define VLM_GLYPH_OPEN 101
#define VLM_GLYPH_SAVE 102
