// Reading a pass phrase where the system keeps it: the terminal with echo
// off, a file, a descriptor, the environment (passphrase_<platform>.cpp),
// and the line reading they share (passphrase.cpp). Every failure raises
// EBadRequest naming the source.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "cipher/secret.h"
#include "platform/request.h"

// Reads up to `count` bytes into `buffer`: how many, 0 at the end; raises
// EBadRequest naming the source on an error.
using TReadSome = std::function<std::size_t(char* buffer, std::size_t count)>;

// Bytes up to the first LF (a CR before it goes too) or the end, at most
// 64 KiB of them. `blocks` reads ahead, for regular files only: from a pipe,
// a descriptor or a terminal one byte at a time is read, so that nothing
// after the line is taken from whoever shares it. False when the input
// ended before any line end. The line is wiped when this throws.
bool ReadLine(const TReadSome& read, TSecret& line, const std::string& name, bool blocks);
// The first line; a last line without its line end counts, a source with no
// bytes at all holds no pass phrase.
TSecret ReadFirstLine(const TReadSome& read, const std::string& name, bool blocks);

// The terminal (the console on Windows) with echo off, restored when
// destroyed and when an interrupt ends the process meanwhile (an interrupt
// at the prompt always ends it).
class ITerminal {
public:
    virtual ~ITerminal() = default;
    // A prompt that cannot be shown does not stop the reading.
    virtual void Say(const std::string& text) = 0;
    virtual std::size_t Read(char* buffer, std::size_t count) = 0;
    virtual std::string Name() const = 0;
};
// There is no terminal to ask on; `device` is what the system calls it
// ("terminal", "console"), for the caller's message naming other sources.
class ENoTerminal : public EBadRequest {
public:
    explicit ENoTerminal(const std::string& device)
        : EBadRequest("no " + device + " to ask for the pass phrase"), Device(device)
    {
    }
    const std::string Device;
};
// Raises ENoTerminal when there is none.
std::unique_ptr<ITerminal> OpenTerminal();

// Whether the system passes pass phrases on numbered descriptors (not
// Windows, whose handles a caller cannot name).
#ifdef _WIN32
inline constexpr bool HavePassphraseDescriptors = false;
#else
inline constexpr bool HavePassphraseDescriptors = true;
#endif

// The first line of a file or of an open descriptor (`number` in decimal).
TSecret ReadPassphraseFile(const std::string& name);
// Whether `name` is a regular file that users other than its owner may read
// (its group or everyone). Always false on Windows, whose access lists a
// file's mode cannot tell and whose profile folders are private already.
bool ReadableByOthers(const std::string& name);
TSecret ReadPassphraseDescriptor(const std::string& number);
// Whether descriptor `number` is open, so that it can give a pass phrase.
bool DescriptorOpen(const std::string& number);
// The variable's value, then every copy of it in the environment that the
// platform lets us reach overwritten and the name removed, so that neither a
// long run nor a program it starts still holds it.
TSecret TakeFromEnvironment(const std::string& name);
