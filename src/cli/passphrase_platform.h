// The platform's part of reading a pass phrase (passphrase_<platform>.cpp),
// and the line reading they share (passphrase.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "cipher/secret.h"

// Reads up to `count` bytes into `buffer`: how many, 0 at the end; raises
// EUsage naming the source on an error.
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
// Raises EUsage, naming the other sources, when there is no terminal.
std::unique_ptr<ITerminal> OpenTerminal();

// The sources of TPassphraseSource other than the terminal.
TSecret ReadPassphraseFile(const std::string& name);
TSecret ReadPassphraseDescriptor(const std::string& number);
// Raises EUsage unless descriptor `number` is open and can give a pass phrase.
void CheckPassphraseDescriptor(const std::string& number);
// The variable's value, then every copy of it in the environment that the
// platform lets us reach overwritten and the name removed, so that neither a
// long run nor a program it starts still holds it.
TSecret TakeFromEnvironment(const std::string& name);
