// One Encrypt or Decrypt command: two file names, a pass phrase, one cipher.
// Written against small collaborators so that it knows nothing of the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cipher/cipher.h"
#include "job/files.h"

enum class TFileJobDirection { Encrypt, Decrypt };

enum class TMessageKind { Warning, Information, Error };

// The two file names and the algorithm list, read at the moment of the run.
class IFileJobSource {
public:
    virtual ~IFileJobSource() = default;
    virtual std::string InputName() const = 0; // a box showing its placeholder reads ""
    virtual std::string OutputName() const = 0;
    virtual int AlgorithmIndex() const = 0;
    // The cipher object of a list entry, or null where the entry has none.
    virtual TVLM_cipher* CipherAt(int index) const = 0;
};

// Empties its box, shows itself modally; true with the text on OK.
class IPassphrasePrompt {
public:
    virtual ~IPassphrasePrompt() = default;
    virtual bool Prompt(std::string& passphrase) = 0;
};

// A modal message with one OK button.
class IMessageDisplay {
public:
    virtual ~IMessageDisplay() = default;
    virtual void ShowMessage(TMessageKind kind, const std::string& text) = 0;
};

void FileJob(TFileJobDirection direction, const IFileJobSource& source, IPassphrasePrompt& prompt,
             IMessageDisplay& messages, IFileSystem& files);
