// Files as the job sees them, and the platform's files behind them. Each
// platform supplies CreateFileSystem in its own files_<platform>.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "cipher/stream.h"

// A failure of a file operation; the message names the file and the reason.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A commit whose new file is in place, the old one gone, though its folder
// could not be written to the disk: after a crash the name may lead to the
// old file again, or to none. Not a failure of the run, nor a success to
// build on (such as removing the input).
class EFileNotDurable : public EFileError {
public:
    using EFileError::EFileError;
};

// An output refused because its name designates something that is not a
// file: a named pipe, a socket, a device. Pipe says it is a pipe, which
// standard output can feed instead.
class ENotAFile : public EFileError {
public:
    ENotAFile(const std::string& message, bool pipe) : EFileError(message), Pipe(pipe) {}
    bool Pipe;
};

// What tells one file from another whatever its name: device and inode, or
// volume serial number and file index.
struct TFileId {
    std::uint64_t device = 0, file = 0;
    bool operator==(const TFileId&) const = default;
};

// What changes when a file's contents do: its size, and its modification
// and change times (in the platform's units).
struct TFileState {
    std::uint64_t size = 0;
    std::int64_t modified = 0, changed = 0;
    bool operator==(const TFileState&) const = default;
};

// An open file, released when destroyed. Close reports a failing close.
class IFileStream : public TVLM_stream {
public:
    virtual void Close() = 0;
    // The name it was opened under, as given; used in messages.
    virtual const std::string& Name() const = 0;
    // The identity of a regular file as opened, whatever its name designates
    // now (kept after Close); none for a device, a pipe or a terminal.
    virtual std::optional<TFileId> Id() const = 0;
    // The state of a regular file when it was opened (kept after Close);
    // none for anything else.
    virtual std::optional<TFileState> State() const = 0;
    // How many bytes reading from the start gives, where that is known: a
    // regular file opened by name. None for a stream (a pipe, a device, an
    // inherited descriptor, whose position may not be its start).
    virtual std::optional<std::uint64_t> Length() = 0;
};

// An output being written. Where it replaces a file, the new data goes to a
// temporary file beside it, and the old file stays as it is until Commit.
class IOutputFile : public IFileStream {
public:
    // Makes what was written the output: for a regular file, writes it to
    // the disk, checks once more that the name does not designate the input
    // and puts it in place of the old file in one step; for anything else
    // (a device, a pipe) it closes. Raises on failure, the old file kept;
    // EFileNotDurable once the new file is in place.
    virtual void Commit() = 0;
    // Removes what was written to a temporary file, the old file left
    // untouched; true when there was one and it went. Destruction without
    // Commit does the same.
    virtual bool Discard() noexcept = 0;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // Opens an existing file for exclusive reading; raises on failure.
    virtual std::unique_ptr<IFileStream> OpenRead(const std::string& name) = 0;
    // Starts an output under `name`; raises on failure, and before anything
    // is created when the name designates the file `input` holds open. The
    // file `name` designates is changed only by Commit. Besides files, only
    // what keeps or shows what it is given and nothing more is written
    // directly (the null device, a terminal); a pipe or another device under
    // the name, which a stranger may have put there, raises ENotAFile.
    virtual std::unique_ptr<IOutputFile> Create(const std::string& name, const IFileStream& input) = 0;
    // Raises EFileError where Create would refuse `name` for what is known
    // already: the file `input` holds under another name, a folder, what is
    // not a file (ENotAFile), a folder that is not there to create it in,
    // on Windows a file whose read-only attribute is set. Creates nothing.
    virtual void CheckOutput(const std::string& name, const IFileStream& input) = 0;
    // Whether something is there under `name`: following symbolic links as
    // Create does, or (without followLinks) a link to nothing included;
    // raises when that cannot be found out.
    virtual bool Exists(const std::string& name, bool followLinks = true) = 0;
};

// How many files the process may hold open at once (its descriptors'
// limit), or SIZE_MAX where the system sets none that matters.
std::size_t OpenFilesLimit();

// The files of the platform the program runs on. Without replaceExisting,
// Create refuses a name that already exists, and Commit one
// that appeared meanwhile.
std::unique_ptr<IFileSystem> CreateFileSystem(bool replaceExisting = true);
