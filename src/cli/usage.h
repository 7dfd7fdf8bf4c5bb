// A mistake in how the tool was called: exit status 2 instead of 1.
#pragma once

#include <stdexcept>

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
