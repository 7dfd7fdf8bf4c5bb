// What a window fills in by itself: the output name for an input, where
// none is given yet, and the folder a browse dialog opens in.
#pragma once

#include <string>

// "NAME.vlm" for an input NAME, and NAME for an input "NAME.vlm" (the
// extension in any case, as Windows matches it): the name an encryption
// gives, or the one it was given. Works on bytes, so any encoding of the
// name whose ASCII is ASCII serves.
std::string SuggestedOutputName(const std::string& input);

// The folder of `name` (the box the dialog fills), else of `input`; empty
// where neither has one, a bare name included, for which the dialog opens
// in the user's documents rather than the folder the program was started
// in (its own, from a shortcut). The folder keeps its final separator.
std::string BrowseFolder(const std::string& name, const std::string& input);
