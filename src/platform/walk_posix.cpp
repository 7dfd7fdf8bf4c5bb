#include "platform/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/files_posix.h"
#include "platform/system_posix.h"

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
        // Cleared before each call, as the work on the previous entry may have left errno set.
        errno = 0;
        const dirent* e = ::readdir(d.get());
        if (!e)
            break;
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    // The exception takes its text from errno before unwinding closes the directory, so closedir
    // cannot alter the reason.
    if (errno != 0)
        RaiseErrno();
    return names;
}

TNameInfo LookAt(const std::string& name, bool follow)
{
    struct stat st {};
    // A link that leads nowhere fails under stat and raises; lstat describes the link itself.
    if ((follow ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st)) != 0)
        RaiseErrno();
    using TKind = TNameInfo::TKind;
    TNameInfo info;
    info.kind = S_ISLNK(st.st_mode)   ? TKind::Link
                : S_ISDIR(st.st_mode) ? TKind::Directory
                : S_ISREG(st.st_mode) ? TKind::Regular
                                      : TKind::Other;
    info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // st_size is signed, so a negative one becomes 0 rather than a huge unsigned number.
    info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return info;
}

void RemoveInput(const std::string& name, const TFileId& input, const TFileState& state)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0)
        RaiseErrno();
    if (S_ISLNK(st.st_mode))
        throw ENameError("it is a symbolic link");
    if (TFileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)} != input)
        throw ENameError("the name now leads to another file");
    if (StateOf(st) != state)
        throw ENameError("it changed after it was read");

    // The name is moved aside first, and what was moved checked again: a
    // file saved under the name meanwhile (an editor's save by rename) is
    // then either moved and put back, or arrives after and stays. The aside
    // name is as long whatever the name, so that any name fits.
    const std::size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string aside;
    for (int attempt = 0;; ++attempt) {
        aside = dir + ".vellumor-remove-" + RandomSuffix(8);
        if (RenameNoReplace(AT_FDCWD, name.c_str(), AT_FDCWD, aside.c_str()) == 0)
            break;
        // No rename that refuses to replace: the name as checked above.
        if ((errno == EINVAL || errno == ENOSYS) && ::unlink(name.c_str()) == 0)
            return;
        if (errno != EEXIST || attempt == 100)
            RaiseErrno();
    }
    // Renaming changed its change time, not its size or modification time.
    const bool same = ::lstat(aside.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
                      TFileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)} == input &&
                      StateOf(st).size == state.size && StateOf(st).modified == state.modified;
    if (same && ::unlink(aside.c_str()) == 0)
        return;
    const std::string reason = same ? std::strerror(errno) : "the name now leads to another file";
    // What was moved aside goes back under its name, or is named where it is.
    if (RenameNoReplace(AT_FDCWD, aside.c_str(), AT_FDCWD, name.c_str()) != 0)
        throw ENameError(reason + (same ? "; the input is kept as " : "; the file that was there is kept as ") + aside);
    throw ENameError(reason);
}
