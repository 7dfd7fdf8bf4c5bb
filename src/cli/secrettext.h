// Growing a string that holds a secret without leaving copies behind.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "cipher/wipe.h"

// Appends n bytes to `text`. When the capacity runs out the bytes move to a
// buffer twice the size and the old buffer is wiped before it is freed.
inline void AppendSecret(std::string& text, const char* bytes, std::size_t n)
{
    if (text.size() + n > text.capacity()) {
        std::string larger;
        larger.reserve(std::max(2 * text.capacity(), text.size() + n));
        larger.append(text);
        text.resize(text.capacity()); // the whole buffer, whatever it held
        SecureZero(text.data(), text.size());
        text.swap(larger);
    }
    text.append(bytes, n);
}
