// The job's view of files, and the platform's files behind it. Each
// platform supplies CreateFileSystem in its own files_<platform>.cpp.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "cipher/stream.h"

// A failure of a file operation; the message names the file and the reason.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open file, released when destroyed. Close reports a failing close.
class IFileStream : public TVLM_stream {
public:
    virtual void Close() = 0;
};

// An output being written. Where it replaces a file, the new data goes to a
// temporary file beside it, and the old file stays as it is until Commit.
class IOutputFile : public IFileStream {
public:
    // Makes what was written the output: for a regular file, writes it to
    // the disk, checks once more that the name does not designate the input
    // and puts it in place of the old file in one step; for anything else
    // (a device, a pipe) it closes. Raises on failure, the old file kept.
    virtual void Commit() = 0;
    // Destroyed without Commit, the output removes what it wrote to a
    // temporary file and leaves the old file untouched.
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // Opens an existing file for exclusive reading; raises on failure.
    virtual std::unique_ptr<IFileStream> OpenRead(const std::string& name) = 0;
    // Starts an output under `name`; raises on failure, and before anything
    // is created when the name designates the file `input` holds open. The
    // file `name` designates is changed only by Commit.
    virtual std::unique_ptr<IOutputFile> Create(const std::string& name, const IFileStream& input) = 0;
    // Whether something is there under `name`, following symbolic links as
    // Create does; raises when that cannot be found out.
    virtual bool Exists(const std::string& name) = 0;
};

// The files of the platform the program runs on. Without replaceExisting,
// Create refuses a name that already exists, and Commit one that appeared
// meanwhile.
std::unique_ptr<IFileSystem> CreateFileSystem(bool replaceExisting = true);
