// One Encrypt or Decrypt command: two file names, a pass phrase, one cipher.
// Written against small collaborators so that it knows nothing of the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cipher/cipher.h"
#include "cipher/secret.h"
#include "job/direction.h"
#include "platform/files.h"

enum class TMessageKind { Warning, Information, Error };
// A question's icon: a plain one, or a warning for one whose Yes risks something.
enum class TQuestionKind { Question, Warning };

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

// The first asking for a pass phrase, or the second that confirms it.
enum class TPassphraseRequest { Enter, Confirm };

// Empties its box, shows itself modally, titled after the request; true
// with the text on OK, in the locale's character set (on Windows UTF-8), as
// ConvertPassphrase reads it. The box is left empty either way.
class IPassphrasePrompt {
public:
    virtual ~IPassphrasePrompt() = default;
    virtual bool Prompt(TSecret& passphrase, TPassphraseRequest request) = 0;
};

class IMessageDisplay {
public:
    virtual ~IMessageDisplay() = default;
    // A modal message with one OK button; `detail`, where given, says more
    // below the text.
    virtual void ShowMessage(TMessageKind kind, const std::string& text, const std::string& detail = {}) = 0;
    // A modal question with Yes and No, No the default; true on Yes.
    virtual bool Ask(const std::string& text, TQuestionKind kind) = 0;
};

// Watches the pass through the file once it has started.
class IJobProgress {
public:
    virtual ~IJobProgress() = default;
    // Bytes done of the total, from 0 at the start; false stops the run,
    // with the output left as it was and nothing shown.
    virtual bool Progress(std::uint64_t done, std::uint64_t total) = 0;
    // The pass is over, whichever way, before its outcome is shown.
    virtual void Ended() = 0;
};

// Shown when Encrypt is given an empty pass phrase, which it refuses.
inline constexpr const char* EmptyPassphraseRefused =
    "Enter a pass phrase first.\rAn empty one gives a key everybody knows.";

// Asked when a decryption looks like noise and no other algorithm or
// character set of the pass phrase gives data; No writes nothing.
inline constexpr const char* NoiseKeepQuestion =
    "The result looks like random noise, not data: the pass phrase or the algorithm is probably wrong.\r"
    "Do you want to keep it anyway?";

// Decrypting, an output that would look like noise is not written unless
// the user asks: the one other algorithm or character set of the pass phrase
// that gives data on strong evidence is offered first (see ChooseCandidate),
// else NoiseKeepQuestion is asked.
void FileJob(TFileJobDirection direction, const IFileJobSource& source, IPassphrasePrompt& prompt,
             IMessageDisplay& messages, IFileSystem& files, IJobProgress* progress = nullptr);
