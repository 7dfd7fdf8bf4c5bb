#include "job/keycandidates.h"

#include <algorithm>
#include <utility>

#include "cipher/wipe.h"
#include "platform/encoding.h"

namespace {

// The character sets tried beside the pass phrase's own bytes: UTF-8, for
// files keyed on systems that use it, and the Windows ANSI code pages, most
// used first. Only those that have every character of the pass phrase and
// give bytes not tried before cost a try, so a pass phrase in one script
// costs two or three.
constexpr const char* KeyVariantEncodings[] = {
    "utf-8",        "windows-1252", "windows-1250", "windows-1251", "cp936",
    "cp932",        "cp949",        "cp950",        "windows-1253", "windows-1254",
    "windows-1257", "windows-1255", "windows-1256", "windows-1258", "windows-874",
};

} // namespace

void EncodePassphrase(TSecret& passphrase, const std::string& encoding)
{
    try {
        TSecret bytes;
        bytes.Reserve(2 * passphrase.size() + 16);
        ConvertPassphrase(passphrase.View(), encoding, bytes);
        passphrase = std::move(bytes);
    } catch (...) {
        passphrase.Clear();
        throw;
    }
}

TKeyCandidates KeyCandidates(const TSecret& text, const std::string& encoding, bool variants)
{
    TKeyCandidates keys;
    const auto add = [&](const std::string& name) {
        TSecret bytes(text.View());
        if (!name.empty())
            EncodePassphrase(bytes, name);
        keys.emplace_back(name, bytes.View());
        for (std::size_t i = 0; i + 1 < keys.size(); ++i)
            if (keys[i].key == keys.back().key) {
                keys.pop_back();
                break;
            }
    };
    add(encoding);
    const bool ascii = std::all_of(text.data(), text.data() + text.size(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (variants && !ascii)
        for (const char* variant : KeyVariantEncodings) {
            try {
                add(variant);
            } catch (const EBadRequest&) {
                // A character the set lacks, or a system that lacks the set.
            }
        }
    WipeStackBelow();
    return keys;
}
