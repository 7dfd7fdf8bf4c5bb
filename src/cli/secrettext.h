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

// Overwrites the stack below the caller's frame, where calls that handled a
// secret have returned from: their locals, spilled registers and the vector
// registers the dynamic linker saves there when it binds a symbol on first
// use (libstdc++ binds its own calls lazily) may still hold copies.
[[gnu::noinline]] inline void WipeStackBelow()
{
    unsigned char area[32 * 1024];
    SecureZero(area, sizeof area);
}
