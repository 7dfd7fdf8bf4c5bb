#include "platform/walk.h"

#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace {

[[noreturn]] void RaiseErrno() { throw ENameError(std::strerror(errno)); }

} // namespace

std::vector<std::string> DirectoryNames(const std::string& dir)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d)
        RaiseErrno();
    std::vector<std::string> names;
    // readdir's end and its failure look alike but for errno.
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d.get());
        if (!e)
            break;
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    if (errno != 0)
        RaiseErrno();
    return names;
}

TNameInfo LookAt(const std::string& name, bool follow)
{
    struct stat st {};
    if ((follow ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st)) != 0)
        RaiseErrno();
    using TKind = TNameInfo::TKind;
    TNameInfo info;
    info.kind = S_ISLNK(st.st_mode)   ? TKind::Link
                : S_ISDIR(st.st_mode) ? TKind::Directory
                : S_ISREG(st.st_mode) ? TKind::Regular
                                      : TKind::Other;
    info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return info;
}

unsigned Processors()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void RemoveInput(const std::string& name, const TFileId& input)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0)
        RaiseErrno();
    if (S_ISLNK(st.st_mode))
        throw ENameError("it is a symbolic link");
    if (TFileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)} != input)
        throw ENameError("the name now leads to another file");
    if (::unlink(name.c_str()) != 0)
        RaiseErrno();
}
