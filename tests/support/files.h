// Helpers shared by the file job and command-line tests: a scratch
// directory, whole-file reads and writes, seeded data and MD5 from Botan
// (on Windows, which has no Botan, from the library).
#pragma once

#ifdef _WIN32
#include "cipher/md5.h" // no Botan in the Windows build; MD5 itself is tested on RFC 1321's suite
#else
#include <botan/hash.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/random.h"

namespace vlm::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
#ifdef _WIN32
        std::random_device random;
        for (int attempt = 0; path_.empty(); ++attempt) {
            const auto path = std::filesystem::temp_directory_path() / ("vellumor-" + std::to_string(random()));
            if (std::filesystem::create_directory(path))
                path_ = path;
            else if (attempt == 100)
                throw std::runtime_error("no fresh temporary directory");
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "vellumor-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
#endif
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A text's bytes.
inline Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// A file only its owner may read, as a pass phrase file should be (the
// tool warns of one that others may read).
inline void WritePrivateFile(const std::string& path, const Bytes& data)
{
    WriteFile(path, data);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The names in `dir` that look like the job's temporary files.
inline std::vector<std::string> Temporaries(const std::filesystem::path& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 1 && name[0] == '.' && name.find(".vellumor-") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

inline Bytes Md5(const std::string& text)
{
#ifdef _WIN32
    TVLM_md5 md5;
    Bytes digest(16);
    md5.Start();
    md5.Absorb(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
    md5.Finish(digest.data());
    return digest;
#else
    auto md5 = Botan::HashFunction::create_or_throw("MD5");
    md5->update(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const auto d = md5->final();
    return Bytes(d.begin(), d.end());
#endif
}

} // namespace vlm::test
