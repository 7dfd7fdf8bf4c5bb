#include "job/filetype.h"

#include <magic.h>

#include <memory>
#include <string_view>

namespace {

// A libmagic handle is not to be shared between threads; each keeps its own,
// loaded with the system's database on first use.
class TMagic final {
public:
    // No decompression: it would run helper programs on the data.
    TMagic() : cookie_(magic_open(MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR))
    {
        if (cookie_ && magic_load(cookie_, nullptr) != 0) {
            magic_close(cookie_);
            cookie_ = nullptr;
        }
    }
    ~TMagic()
    {
        if (cookie_)
            magic_close(cookie_);
    }
    TMagic(const TMagic&) = delete;
    TMagic& operator=(const TMagic&) = delete;

    std::string Describe(std::span<const std::uint8_t> bytes)
    {
        const char* text = cookie_ ? magic_buffer(cookie_, bytes.data(), bytes.size()) : nullptr;
        if (!text || std::string_view(text) == "data")
            return {};
        return text;
    }

private:
    magic_t cookie_;
};

} // namespace

std::string DescribeFileType(std::span<const std::uint8_t> bytes)
{
    thread_local TMagic magic;
    return magic.Describe(bytes);
}

bool HaveFileTypeLibrary() { return true; }
