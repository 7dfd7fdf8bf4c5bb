// What the file job's tests share: stand-ins for the window, the prompt
// and the messages, streams that fail on demand, the platform's file system
// with a hook before each write, and the fixtures over them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "job/cipherpass.h"
#include "job/filejob.h"
#include "platform/files.h"
#include "support/files.h"
#include "support/testcipher.h"
#include "support/vectors.h"

namespace jobtest {

using namespace vlm::test;

using Cipher64 = TestCipher<8>;
using Cipher128 = TestCipher<16>;

// Tests compare these texts as whole strings through Shown, so the spelling, the punctuation and
// the \r between two sentences must equal what the job shows, byte for byte. Changing one here
// without the job's own text makes the comparisons fail.
const std::string NamesWarning = "Enter filenames first.\rFilenames should be different.";
const std::string IoError = "File I/O error!";
const std::string Encrypted = "File encrypted sucessfully.";
const std::string Decrypted = "File decrypted sucessfully.";
const std::string Mismatch = "The pass phrases do not match.";
const std::string EmptyRefused = "Enter a pass phrase first.\rAn empty one gives a key everybody knows.";

struct Source final : IFileJobSource {
    std::string in, out;
    int index = 0;
    // Pointers are borrowed, not owned: whoever fills the map keeps the ciphers alive for as long
    // as the source is used.
    std::map<int, TVLM_cipher*> ciphers;
    std::string InputName() const override { return in; }
    std::string OutputName() const override { return out; }
    int AlgorithmIndex() const override { return index; }
    TVLM_cipher* CipherAt(int i) const override
    {
        // A lookup with find leaves the map unchanged, which a const method needs. An index
        // without an entry gives null, so a test can pose as a selection with no cipher behind it.
        const auto it = ciphers.find(i);
        return it == ciphers.end() ? nullptr : it->second;
    }
};

// Gives the same answer to the first asking and to the confirmation.
struct FakePrompt final : IPassphrasePrompt {
    std::optional<std::string> answer; // none: Cancel
    // Counts every asking, cancelled ones and confirmations included.
    int calls = 0;
    bool Prompt(TSecret& passphrase, TPassphraseRequest) override
    {
        ++calls;
        // On Cancel the caller's passphrase stays untouched. An empty string is still an answer:
        // it is stored and the result is true, so an empty pass phrase and a Cancel remain
        // different cases.
        if (answer)
            passphrase = TSecret(*answer);
        return answer.has_value();
    }
};

using Shown = std::vector<std::pair<TMessageKind, std::string>>;

struct Messages final : IMessageDisplay {
    Shown shown;
    std::vector<std::string> details; // one for each message shown
    std::vector<std::string> asked;
    std::vector<TQuestionKind> askedKinds; // one for each question asked
    std::deque<bool> replies;              // the answers in turn; then `reply` to any more
    bool reply = true;
    std::function<void()> onShow;
    void ShowMessage(TMessageKind kind, const std::string& text, const std::string& detail) override
    {
        if (onShow)
            onShow();
        shown.emplace_back(kind, text);
        details.push_back(detail);
    }
    bool Ask(const std::string& text, TQuestionKind kind) override
    {
        asked.push_back(text);
        askedKinds.push_back(kind);
        if (replies.empty())
            return reply;
        const bool next = replies.front();
        replies.pop_front();
        return next;
    }
};

// Comparing with this demands exactly one message: an extra one, a missing one or another kind
// makes the vectors unequal.
inline Shown Only(TMessageKind kind, const std::string& text) { return {{kind, text}}; }

// What the job must produce: one CBC pass over the whole input on a
// separately keyed object, iv = E(zero block).
inline Bytes Oracle(TVLM_blockcipher& c, const Bytes& key, const Bytes& data, bool encrypt)
{
    // Setup takes the key length in bits, so an 8-byte key is passed as 64.
    c.Setup(key.data(), static_cast<std::uint32_t>(key.size() * 8));
    Bytes out(data.size());
    if (encrypt)
        c.EncryptBuffer(data.data(), out.data(), static_cast<std::uint32_t>(data.size()));
    else
        c.DecryptBuffer(data.data(), out.data(), static_cast<std::uint32_t>(data.size()));
    return out;
}

inline Bytes Key64(const std::string& passphrase)
{
    // MD5 yields 16 bytes; the first 8 are kept, which Oracle then passes on as a 64-bit key.
    Bytes d = Md5(passphrase);
    d.resize(8);
    return d;
}

class FileJobTest : public ::testing::Test {
protected:
    FileJobTest()
    {
        source.in = dir / "in";
        source.out = dir / "out";
        // The map points at members of this same fixture. They are declared before source, so they
        // outlive it. Index 0 is the source's default, hence cipher64 unless a test changes it.
        source.ciphers = {{0, &cipher64}, {1, &cipher128}};
        prompt.answer = "pass phrase";
    }

    Shown Run(TFileJobDirection direction = TFileJobDirection::Encrypt) { return RunWith(files, direction); }
    Shown RunWith(IFileSystem& fs, TFileJobDirection direction = TFileJobDirection::Encrypt)
    {
        // Each run gets a fresh recorder, so the result holds this run's messages alone. Details
        // and questions are dropped with it, and each question is answered yes; a test that needs
        // more calls FileJob with its own Messages.
        Messages messages;
        FileJob(direction, source, prompt, messages, fs);
        return messages.shown;
    }

    // Encrypts `data` with `passphrase` through the job; the result.
    Bytes EncryptedBy(const Bytes& data, const std::string& passphrase)
    {
        WriteFile(source.in, data);
        // The new answer stays in the prompt, so later runs in the same test use this pass phrase
        // until it is set again. The input file is likewise left overwritten.
        prompt.answer = passphrase;
        EXPECT_EQ(Run(), Only(TMessageKind::Information, Encrypted));
        return ReadFile(source.out);
    }

    TempDir dir;
    Cipher64 cipher64;
    Cipher128 cipher128;
    Source source;
    FakePrompt prompt;
    // Must stay declared before files, which binds to the object it owns.
    std::unique_ptr<IFileSystem> platformFiles = CreateFileSystem();
    IFileSystem& files = *platformFiles; // the platform's own
};

// In-memory streams that can fail the way a disk does.
struct FaultyFile final : IOutputFile {
    std::string name = "faulty";
    Bytes data;
    std::size_t pos = 0;
    std::uint64_t claimedSize = 0; // what Size reports
    bool shortWrite = false, failClose = false, notDurable = false;
    std::function<void()> beforeRead, beforeWrite; // may raise, as a failing disk does

    std::uint32_t Read(std::uint8_t* b, std::uint32_t n) override
    {
        if (beforeRead)
            beforeRead();
        const auto k = static_cast<std::uint32_t>(std::min<std::size_t>(n, data.size() - pos));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(pos), k, b);
        pos += k;
        return k;
    }
    std::uint32_t Write(const std::uint8_t* b, std::uint32_t n) override
    {
        if (beforeWrite)
            beforeWrite();
        const std::uint32_t k = shortWrite && n > 0 ? n - 1 : n;
        data.insert(data.end(), b, b + k);
        return k;
    }
    std::uint64_t Size() override { return claimedSize; }
    std::optional<std::uint64_t> Length() override { return claimedSize; }
    const std::string& Name() const override { return name; }
    std::optional<TFileId> Id() const override { return std::nullopt; }
    std::optional<TFileState> State() const override { return std::nullopt; }
    void Close() override
    {
        if (failClose)
            throw std::runtime_error("close failed");
    }
    void Commit() override
    {
        Close();
        if (notDurable)
            throw EFileNotDurable(name + ": in place, not on the disk");
    }
    bool Discard() noexcept override { return false; }
};

struct FaultyFiles final : IFileSystem {
    FaultyFile in, out;
    std::unique_ptr<IFileStream> OpenRead(const std::string& name) override { return Named(in, name); }
    std::unique_ptr<IOutputFile> Create(const std::string& name, const IFileStream&) override
    {
        return Named(out, name);
    }
    static std::unique_ptr<FaultyFile> Named(const FaultyFile& file, const std::string& name)
    {
        // The stream is a copy of the template, so reads and writes never change in or out, and
        // each opening starts from the same data and position. Hooks are copied as well, but what
        // they capture by reference is still shared with the test.
        auto f = std::make_unique<FaultyFile>(file);
        f->name = name;
        return f;
    }
    void CheckOutput(const std::string&, const IFileStream&) override {}
    bool Exists(const std::string&, bool) override { return false; }
};

// The real file system, with a hook before each write to the output and a
// failure on a chosen write: what a disk, a cancel or another program can do
// in the middle of a run.
struct HookedFiles final : IFileSystem {
    explicit HookedFiles(bool replaceExisting = true) : real(CreateFileSystem(replaceExisting)) {}
    struct Output final : IOutputFile {
        std::unique_ptr<IOutputFile> inner;
        // Not owned; the HookedFiles must outlive every output it creates.
        HookedFiles* owner;
        std::uint32_t Read(std::uint8_t* b, std::uint32_t n) override { return inner->Read(b, n); }
        std::uint32_t Write(const std::uint8_t* b, std::uint32_t n) override
        {
            // Counting comes first, so the hook sees 1 during the first write. The hook also runs
            // on the write chosen to fail, and may itself choose it by setting failAtWrite. A
            // failing write passes nothing to the inner file.
            ++owner->writes;
            if (owner->beforeWrite)
                owner->beforeWrite();
            if (owner->writes == owner->failAtWrite)
                throw EFileError("out: disk failed");
            return inner->Write(b, n);
        }
        std::uint64_t Size() override { return inner->Size(); }
        std::optional<std::uint64_t> Length() override { return inner->Length(); }
        const std::string& Name() const override { return inner->Name(); }
        std::optional<TFileId> Id() const override { return inner->Id(); }
        std::optional<TFileState> State() const override { return inner->State(); }
        void Close() override { inner->Close(); }
        void Commit() override { inner->Commit(); }
        bool Discard() noexcept override { return inner->Discard(); }
    };
    std::unique_ptr<IFileStream> OpenRead(const std::string& name) override { return real->OpenRead(name); }
    void CheckOutput(const std::string& name, const IFileStream& input) override { real->CheckOutput(name, input); }
    std::unique_ptr<IOutputFile> Create(const std::string& name, const IFileStream& input) override
    {
        auto out = std::make_unique<Output>();
        out->inner = real->Create(name, input);
        out->owner = this;
        return out;
    }
    bool Exists(const std::string& name, bool followLinks) override { return real->Exists(name, followLinks); }
    std::unique_ptr<IFileSystem> real;
    std::function<void()> beforeWrite;
    // The count runs on across all outputs of this object and is never reset. It is at least 1
    // when compared, so a failAtWrite of 0 means no failure.
    int writes = 0, failAtWrite = 0;
};

// The plain text splits into two chunks of PassChunkSize and a tail of 5 bytes. With failAtWrite
// at 2, the first chunk has already reached the real output when the failure strikes.
class AtomicOutputTest : public FileJobTest {
protected:
    const Bytes old{7, 7, 7};
    // Three writes of the pass, so that a failing second one is mid-stream.
    const Bytes plain = RandomBytes(2 * PassChunkSize + 5, 43);
};

} // namespace jobtest
