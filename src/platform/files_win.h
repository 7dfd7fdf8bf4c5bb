// File streams on Windows. Names arrive as UTF-8 (the program converts its
// wide command line once, at the start) and are opened as UTF-16 through the
// wide API, so every name a Windows user can type works; a name that is not
// valid UTF-8 is refused rather than guessed at. Every name is made full and
// given the prefix \\?\ before use, so names past MAX_PATH work; messages
// show the name as it was given.
//
// The input is opened with no sharing at all: nobody writes, renames or
// deletes it while it is read. Two names designate the same file when the
// volume serial number and the file index agree (GetFileInformationByHandle),
// which sees through a different case, a ".\" spelling and hard links.
//
// An output that is (or will be) a disk file is written to a temporary file
// `.NAME.vellumor-XXXXXX` beside it, created anew and shared with nobody,
// and moved over NAME by Commit after FlushFileBuffers, with
// MOVEFILE_WRITE_THROUGH, so the old NAME stays whole until the new one is
// complete. Where NAME is a symbolic link, the file it leads to (or would
// lead to, for a link to nowhere) is replaced, the temporary file beside
// it, and the link kept. NUL is written directly; a pipe, another device
// and a name Windows keeps for a device (AUX, AUX.vlm) are refused.
//
// Reads and writes go through the buffer of TBufferedFile.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/bufferedfile.h"

class TWinFile final : public TBufferedFile {
public:
    // An existing disk file, opened for reading and shared with nobody.
    static std::unique_ptr<TWinFile> OpenRead(const std::string& name);
    // An output under `name` (see above). Refused, before anything is
    // created, when `name` designates the file `input` holds, a file
    // another program holds, a read-only file, or (without replaceExisting)
    // anything at all.
    static std::unique_ptr<TWinFile> Create(const std::string& name, const IFileStream& input, bool replaceExisting);
    // A duplicate of an inherited handle such as standard input or output;
    // `name` is used in messages only.
    static std::unique_ptr<TWinFile> Adopt(void* handle, const std::string& name);

    // Removes a temporary file not committed.
    ~TWinFile() override;
    TWinFile(const TWinFile&) = delete;
    TWinFile& operator=(const TWinFile&) = delete;

    // The current size of a disk file, what was written included; 0 for
    // anything else.
    std::uint64_t Size() override;
    // Writes out the buffer and closes the handle; a temporary file stays
    // until Commit or Discard.
    void Close() override;
    // For an output through a temporary file: FlushFileBuffers, close, the
    // same-file check, MoveFileExW over the target (MOVEFILE_REPLACE_EXISTING
    // with replaceExisting). For anything else: Close.
    void Commit() override;
    // Removes the temporary file of an output not committed; true when it
    // did. Does not raise.
    bool Discard() noexcept override;
    std::optional<std::uint64_t> Length() override;

    const std::string& Name() const override { return name_; }
    // Volume serial number and file index of a disk file, kept after Close.
    std::optional<TFileId> Id() const override;
    std::optional<TFileState> State() const override;
    // A file on disk, as against a device or a pipe.
    bool IsRegular() const { return disk_; }
    // The temporary file's full name while there is one, else empty.
    const std::wstring& TemporaryName() const;

private:
    TWinFile(void* handle, const std::string& name) : handle_(handle), name_(name) {}
    // Owns handle from the start, so that a failure closes it.
    static std::unique_ptr<TWinFile> Wrap(void* handle, const std::string& name, bool adopted = false);
    void Identify();
    [[noreturn]] void Fail(unsigned long error) const;
    bool HasTemporary() const { return !tempName_.empty() && !committed_; }
    // Gives the temporary file to the interrupts' clean-up, through its
    // handle while that is open; Unwatch takes it back.
    void Watch();
    void Unwatch() noexcept;
    // One ReadFile (0 at the end, a pipe's writer gone included), a loop of
    // WriteFile until all is written, SetFilePointerEx.
    std::uint32_t ReadOnce(std::uint8_t* buffer, std::uint32_t count) override;
    void WriteAll(const std::uint8_t* buffer, std::uint32_t count) override;
    void SeekBack(std::uint32_t count) override;

    void* handle_;
    std::string name_;
    bool disk_ = false;
    bool adopted_ = false;
    unsigned long volume_ = 0;
    unsigned long long index_ = 0;
    TFileState opened_;
    // An output through a temporary file.
    void* lockHandle_ = nullptr; // the replaced file, held until Commit
    std::wstring tempName_;
    int watch_ = -1; // its slot in the interrupts' clean-up
    std::wstring targetName_;
    bool replaceExisting_ = true;
    bool committed_ = false;
    bool inputDisk_ = false;
    unsigned long inputVolume_ = 0;
    unsigned long long inputIndex_ = 0;
};

class TWinFileSystem final : public IFileSystem {
public:
    // Without replaceExisting, Create refuses a name that already exists.
    explicit TWinFileSystem(bool replaceExisting = true) : replaceExisting_(replaceExisting) {}

    std::unique_ptr<IFileStream> OpenRead(const std::string& name) override;
    std::unique_ptr<IOutputFile> Create(const std::string& name, const IFileStream& input) override;
    void CheckOutput(const std::string& name, const IFileStream& input) override;
    bool Exists(const std::string& name, bool followLinks = true) override;

private:
    bool replaceExisting_;
};

// Marks the file behind an open handle (opened with DELETE access) for
// deletion when its last handle closes, so that it is that very file, not
// whatever bears its name by now, that goes. True when it did.
bool DeleteWhenClosed(void* handle) noexcept;

// The state of the file a handle with the right to read attributes holds:
// its size, last write time and change time. Raises EFileError naming `name`.
TFileState StateOfHandle(void* handle, const std::string& name);

// The system's text for a GetLastError code, as one line.
std::string SystemMessage(unsigned long error);

// UTF-8 and UTF-16, both ways; raises EFileError (naming `what`) on a
// sequence that is not valid.
std::wstring WideFromUtf8(const std::string& text, const std::string& what);
std::string Utf8FromWide(const std::wstring& text);

// A UTF-8 name as the wide API takes it past MAX_PATH too: a full path under
// \\?\ (devices and names already so prefixed as they are). Raises
// EFileError naming `name` when it cannot be made one.
std::wstring WidePath(const std::string& name);
