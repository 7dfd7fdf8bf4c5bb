// What a caller asked for that cannot be done as asked: a pass phrase
// source that cannot be read, a character set the system lacks. The
// caller's mistake rather than a file's, which a front end reports as such
// (the command-line tool as a usage error).
#pragma once

#include <stdexcept>

class EBadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
