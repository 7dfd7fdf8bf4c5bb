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

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // Opens an existing file for exclusive reading; raises on failure.
    virtual std::unique_ptr<IFileStream> OpenRead(const std::string& name) = 0;
    // Creates or truncates a file for exclusive reading and writing; raises
    // on failure, and before truncating anything when the name designates
    // the file `input` holds open.
    virtual std::unique_ptr<IFileStream> Create(const std::string& name, const IFileStream& input) = 0;
};

// The files of the platform the program runs on. Without replaceExisting,
// Create refuses a name that already exists.
std::unique_ptr<IFileSystem> CreateFileSystem(bool replaceExisting = true);
