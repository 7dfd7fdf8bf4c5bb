#include "web/vellumor_web.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "cipher/registry.h"
#include "cipher/secret.h"
#include "cipher/wipe.h"
#include "desktop/outputname.h"
#include "job/cipherpass.h"
#include "job/filejob.h"
#include "job/keycandidates.h"
#include "job/noisecheck.h"
#include "job/passthreads.h"
#include "job/progress.h"
#include "job/runcipher.h"

struct vlm_job {
    TFileJobDirection direction = TFileJobDirection::Encrypt;
    const TVLM_cipherclass* algorithm = nullptr; // none: found by identification
    TKeyCandidates keys;
    std::unique_ptr<TVLM_cipher> cipher;
    const TPassphraseKey* key = nullptr;
    TNoiseCheck check; // decrypting under a chosen algorithm
    std::string text;

    ~vlm_job()
    {
        if (cipher)
            cipher->Wipe();
    }
};

struct vlm_cipher {
    std::unique_ptr<TVLM_cipher> cipher;
    bool encrypt = false;

    ~vlm_cipher()
    {
        if (cipher)
            cipher->Wipe();
    }
};

namespace {

std::string lastError;
std::string returned; // what the last call that returns a string gave

const char* Returned(std::string text)
{
    returned = std::move(text);
    return returned.c_str();
}

// Runs `f`; what it raises becomes vlm_error()'s text and `failed`.
template <class F, class R>
R Guarded(R failed, F&& f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        lastError = e.what();
    } catch (...) {
        lastError = "unknown failure";
    }
    return failed;
}

// The page lists the default algorithm first, then the others in the
// registry's order.
std::vector<const TVLM_cipherclass*> PageAlgorithms()
{
    std::vector<const TVLM_cipherclass*> list{&DefaultAlgorithm()};
    for (const TVLM_cipherclass* c : CipherClasses())
        if (c != list.front())
            list.push_back(c);
    return list;
}

const std::vector<const TVLM_cipherclass*>& PageList()
{
    static const std::vector<const TVLM_cipherclass*> list = PageAlgorithms();
    return list;
}

const TVLM_cipherclass* Algorithm(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= PageList().size())
        throw std::out_of_range("no algorithm " + std::to_string(index));
    return PageList()[static_cast<std::size_t>(index)];
}

int AlgorithmIndex(const TVLM_cipher& cipher)
{
    const auto& list = PageList();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const TVLM_cipherclass* c) { return c->QueryId() == cipher.QueryId(); });
    return static_cast<int>(found - list.begin());
}

// The page's worker reads the file's chunks and hands the output on, on its
// one thread, as the rule counts it: a read and a write per byte at this
// rate each. With the output written as it is made it keeps up with about
// 800 MB/s (docs/BENCHMARKS.md): no more cipher workers than it can feed.
constexpr double PageCopyRate = 2.0e9;

// The pass phrase out of the worker's buffer, which is wiped.
TSecret TakeSecret(uint8_t* bytes, uint32_t size)
{
    TSecret secret(reinterpret_cast<const char*>(bytes), size);
    SecureZero(bytes, size);
    return secret;
}

// The texts are the windows', whose line breaks are carriage returns.
std::string PageText(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

std::unique_ptr<vlm_job> NewJob(bool encrypt, int algorithm, TSecret passphrase, TSecret confirm)
{
    auto job = std::make_unique<vlm_job>();
    job->direction = encrypt ? TFileJobDirection::Encrypt : TFileJobDirection::Decrypt;
    if (encrypt || algorithm != -1)
        job->algorithm = Algorithm(algorithm);
    // Its key, MD5 of nothing, is public: refused when encrypting, taken
    // when decrypting files made elsewhere with it.
    if (encrypt && passphrase.empty())
        throw std::runtime_error(PageText(EmptyPassphraseRefused));
    if (encrypt && !(confirm == passphrase))
        throw std::runtime_error("The pass phrases do not match.");
    job->keys = KeyCandidates(passphrase, {}, !encrypt);
    job->key = &job->keys.front().key;
    if (job->algorithm)
        job->cipher = job->algorithm->Create();
    return job;
}

std::unique_ptr<vlm_cipher> NewCipher(bool encrypt, int algorithm, const uint8_t* key, uint32_t keySize)
{
    if (keySize != TPassphraseKey::DigestSize)
        throw std::invalid_argument("a key of " + std::to_string(keySize) + " bytes");
    auto made = std::make_unique<vlm_cipher>();
    made->encrypt = encrypt;
    made->cipher = Algorithm(algorithm)->Create();
    made->cipher->SetupFromDigest(key, static_cast<std::uint32_t>(8 * keySize));
    return made;
}

int Judge(vlm_job& job, std::span<const std::uint8_t> start)
{
    if (!job.algorithm) {
        try {
            TRunCipher r = ChooseRunCipher({}, TFileJobDirection::Decrypt, start, job.keys);
            job.cipher = std::move(r.cipher);
            job.key = r.key;
            job.text = r.chosen.empty() ? "" : "Found: " + r.chosen + ".";
            return VLM_GO;
        } catch (const ECipherRefused& e) {
            job.text = e.what();
            return VLM_REFUSED;
        }
    }
    job.check = CheckNoise(start, *job.cipher, job.keys);
    if (job.check.chosen) {
        job.text = PageText(OfferQuestion(*job.check.chosen, job.keys));
        return VLM_OFFER;
    }
    if (job.check.noise) {
        job.text = PageText(NoiseKeepQuestion);
        return VLM_NOISE;
    }
    job.text.clear();
    return VLM_GO;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int vlm_algorithm_count(void) { return static_cast<int>(CipherClasses().size()); }

EMSCRIPTEN_KEEPALIVE const char* vlm_algorithm_name(int index)
{
    return Guarded<>(static_cast<const char*>(nullptr),
                     [&] { return Returned(std::string(CipherDisplayName(*Algorithm(index)))); });
}

EMSCRIPTEN_KEEPALIVE uint32_t vlm_start_size(void) { return PlausibilitySampleSize; }
EMSCRIPTEN_KEEPALIVE uint32_t vlm_chunk_size(void) { return PassChunkSize; }

EMSCRIPTEN_KEEPALIVE const char* vlm_output_name(const char* input) { return Returned(SuggestedOutputName(input)); }

EMSCRIPTEN_KEEPALIVE uint8_t* vlm_alloc(uint32_t size)
{
    return Guarded<>(static_cast<uint8_t*>(nullptr), [&] { return new uint8_t[std::max<uint32_t>(size, 1)]; });
}

EMSCRIPTEN_KEEPALIVE void vlm_free(uint8_t* memory, uint32_t size)
{
    if (memory)
        SecureZero(memory, size);
    delete[] memory;
}

EMSCRIPTEN_KEEPALIVE vlm_job* vlm_job_new(int encrypt, int algorithm, uint8_t* passphrase, uint32_t passphraseSize,
                                          uint8_t* confirm, uint32_t confirmSize)
{
    TSecret pass = TakeSecret(passphrase, passphraseSize);
    TSecret again = TakeSecret(confirm, confirmSize);
    return Guarded<>(static_cast<vlm_job*>(nullptr),
                     [&] { return NewJob(encrypt != 0, algorithm, std::move(pass), std::move(again)).release(); });
}

EMSCRIPTEN_KEEPALIVE int vlm_job_judge(vlm_job* job, const uint8_t* start, uint32_t size)
{
    return Guarded<>(static_cast<int>(VLM_FAILED), [&] { return Judge(*job, {start, size}); });
}

EMSCRIPTEN_KEEPALIVE int vlm_job_take_offer(vlm_job* job)
{
    if (!job->check.chosen) {
        lastError = "no other algorithm to take";
        return VLM_FAILED;
    }
    return Guarded<>(static_cast<int>(VLM_FAILED), [&] {
        job->cipher = job->check.chosen->algorithm->Create();
        job->key = &job->check.chosen->key->key;
        return static_cast<int>(VLM_GO);
    });
}

EMSCRIPTEN_KEEPALIVE const char* vlm_job_text(const vlm_job* job) { return job->text.c_str(); }

EMSCRIPTEN_KEEPALIVE void vlm_job_free(vlm_job* job) { delete job; }

EMSCRIPTEN_KEEPALIVE int vlm_job_workers(const vlm_job* job, int processors)
{
    if (!CiphersChunksApart(*job->cipher, job->direction))
        return 1;
    return static_cast<int>(
        PassThreads(*job->cipher, job->direction, static_cast<unsigned>(std::max(processors, 1)), PageCopyRate));
}

EMSCRIPTEN_KEEPALIVE int vlm_job_algorithm(const vlm_job* job) { return AlgorithmIndex(*job->cipher); }

EMSCRIPTEN_KEEPALIVE uint32_t vlm_job_chain_size(const vlm_job* job)
{
    if (!CiphersChunksApart(*job->cipher, job->direction))
        return 0;
    return static_cast<const TVLM_blockcipher&>(*job->cipher).QueryBlockSize() / 8;
}

EMSCRIPTEN_KEEPALIVE uint32_t vlm_key_size(void) { return TPassphraseKey::DigestSize; }

EMSCRIPTEN_KEEPALIVE void vlm_job_key(const vlm_job* job, uint8_t* key) { job->key->CopyDigest(key); }

EMSCRIPTEN_KEEPALIVE vlm_cipher* vlm_cipher_new(int encrypt, int algorithm, uint8_t* key, uint32_t keySize)
{
    vlm_cipher* made = Guarded<>(static_cast<vlm_cipher*>(nullptr),
                                 [&] { return NewCipher(encrypt != 0, algorithm, key, keySize).release(); });
    SecureZero(key, keySize);
    return made;
}

EMSCRIPTEN_KEEPALIVE int vlm_cipher_run(vlm_cipher* cipher, uint8_t* chunk, uint32_t size, const uint8_t* chain)
{
    return Guarded<>(static_cast<int>(VLM_FAILED), [&] {
        if (chain)
            dynamic_cast<TVLM_blockcipher&>(*cipher->cipher).LoadIV(chain);
        if (cipher->encrypt)
            cipher->cipher->EncryptBuffer(chunk, chunk, size);
        else
            cipher->cipher->DecryptBuffer(chunk, chunk, size);
        return 0;
    });
}

EMSCRIPTEN_KEEPALIVE void vlm_cipher_free(vlm_cipher* cipher) { delete cipher; }

EMSCRIPTEN_KEEPALIVE const char* vlm_progress_text(double elapsedMilliseconds, double done, double total)
{
    const auto elapsed = std::chrono::milliseconds(static_cast<long long>(elapsedMilliseconds));
    std::string text = ProgressText(elapsed, static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total));
    if (elapsedMilliseconds > 0)
        text += ", " + SizeText(static_cast<std::uint64_t>(done * 1000 / elapsedMilliseconds)) + "/s";
    return Returned(std::move(text));
}

EMSCRIPTEN_KEEPALIVE const char* vlm_error(void) { return lastError.c_str(); }

} // extern "C"
