// The output name a window fills in for an input, where none is given yet.
#pragma once

#include <string>

// "NAME.vlm" for an input NAME, and NAME for an input "NAME.vlm" (the
// extension in any case, as Windows matches it): the name an encryption
// gives, or the one it was given. Works on bytes, so any encoding of the
// name whose ASCII is ASCII serves.
std::string SuggestedOutputName(const std::string& input);
