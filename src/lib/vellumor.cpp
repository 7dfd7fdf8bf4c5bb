// The C interface over the core: handles that own core objects, every call
// guarded so that no exception crosses into the caller, and each failure
// told as a status with its message kept for the calling thread.
#include "vellumor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "cipher/registry.h"
#include "cipher/secret.h"
#include "cipher/textcase.h"
#include "job/cipherstream.h"
#include "job/filerun.h"
#include "job/keycandidates.h"
#include "job/plausibility.h"
#include "job/runcipher.h"
#include "platform/files.h"
#include "platform/request.h"

struct vlm_keys {
    TKeyCandidates keys;
};

struct vlm_stream {
    TCipherStream stream;
};

struct vlm_candidates {
    struct TEntry {
        const char* algorithm;
        std::size_t key;
        vlm_judgement judgement;
        std::string type;
    };
    std::vector<TEntry> entries;
};

namespace {

// A failure with its status, for what the library finds itself.
class EStatus : public std::runtime_error {
public:
    EStatus(vlm_status status, const std::string& message) : std::runtime_error(message), Status(status) {}
    const vlm_status Status;
};

thread_local std::string LastMessage;

// The handles alive, by kind, so that a freed or foreign one is refused
// rather than followed.
template <class T>
class TLive final {
public:
    static void Add(const T* handle)
    {
        const std::lock_guard lock(Lock());
        Set().insert(handle);
    }
    static bool Remove(const T* handle)
    {
        const std::lock_guard lock(Lock());
        return Set().erase(handle) > 0;
    }
    static void Check(const T* handle)
    {
        if (!handle)
            throw EStatus(VLM_ERR_ARGUMENT, "no handle given");
        const std::lock_guard lock(Lock());
        if (!Set().contains(handle))
            throw EStatus(VLM_ERR_HANDLE, "not a live handle (freed already?)");
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::unordered_set<const T*>& Set()
    {
        static std::unordered_set<const T*> set;
        return set;
    }
};

template <class T>
T* Adopt(T* handle)
{
    try {
        TLive<T>::Add(handle);
    } catch (...) {
        delete handle;
        throw;
    }
    return handle;
}

template <class T>
void Free(T* handle)
{
    if (handle && TLive<T>::Remove(handle))
        delete handle;
}

vlm_status Failed(vlm_status status, const std::string& message)
{
    LastMessage = message;
    return status;
}

vlm_status RefusalStatus(ECipherRefused::TWhy why)
{
    switch (why) {
    case ECipherRefused::TWhy::Noise:
    case ECipherRefused::TWhy::AllNoise: return VLM_ERR_NOISE;
    case ECipherRefused::TWhy::NoSingleCandidate: return VLM_ERR_NO_CANDIDATE;
    case ECipherRefused::TWhy::CannotTell: break;
    }
    return VLM_ERR_CANNOT_TELL;
}

// Runs `call`, telling what it raises as a status.
template <class Call>
vlm_status Guarded(Call call) noexcept
{
    try {
        LastMessage.clear();
        call();
        return VLM_OK;
    } catch (const EStatus& e) {
        return Failed(e.Status, e.what());
    } catch (const ECipherRefused& e) {
        return Failed(RefusalStatus(e.Why), e.what());
    } catch (const EOutputExists& e) {
        return Failed(VLM_ERR_EXISTS, e.what());
    } catch (const EFileError& e) {
        return Failed(VLM_ERR_FILE, e.what());
    } catch (const EBadRequest& e) {
        return Failed(VLM_ERR_ENCODING, e.what());
    } catch (const EStreamFinished& e) {
        return Failed(VLM_ERR_FINISHED, e.what());
    } catch (const ENotEnoughMemory& e) {
        return Failed(VLM_ERR_MEMORY, e.what());
    } catch (const std::bad_alloc&) {
        return Failed(VLM_ERR_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        return Failed(VLM_ERR_INTERNAL, e.what());
    } catch (...) {
        return Failed(VLM_ERR_INTERNAL, "unknown failure");
    }
}

void Require(bool given, const char* what)
{
    if (!given)
        throw EStatus(VLM_ERR_ARGUMENT, std::string(what) + " not given");
}

// The registry's names in lower case, as the functions take them.
const std::vector<std::string>& AlgorithmNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const TVLM_cipherclass* c : CipherClasses())
            v.push_back(AsciiLowerText(c->QueryAlgorithm()));
        return v;
    }();
    return names;
}

const char* NameOf(const TVLM_cipherclass& algorithm)
{
    const auto classes = CipherClasses();
    const auto at = std::find(classes.begin(), classes.end(), &algorithm);
    if (at == classes.end())
        throw std::logic_error("an algorithm not in the registry");
    return AlgorithmNames()[static_cast<std::size_t>(at - classes.begin())].c_str();
}

// The algorithm named; null for none or "auto" where `automatic` allows it.
const TVLM_cipherclass* Algorithm(const char* name, bool automatic)
{
    if (automatic && (!name || AsciiLowerText(name) == "auto"))
        return nullptr;
    Require(name, "algorithm");
    const TVLM_cipherclass* found = FindCipherClass(name);
    if (!found)
        throw EStatus(VLM_ERR_ALGORITHM, std::string("no algorithm '") + name + "'");
    return found;
}

const TKeyCandidates& KeysOf(const vlm_keys* keys)
{
    TLive<vlm_keys>::Check(keys);
    return keys->keys;
}

std::size_t IndexOf(const TKeyCandidates& keys, const TPassphraseKey* key)
{
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (&keys[i].key == key)
            return i;
    throw std::logic_error("a key not among the candidates");
}

std::span<const std::uint8_t> Bytes(const void* data, std::size_t length)
{
    Require(data || length == 0, "data");
    return {static_cast<const std::uint8_t*>(data), length};
}

TCipherRequest Request(const char* algorithm, bool automatic, unsigned flags)
{
    return {Algorithm(algorithm, automatic), (flags & VLM_ACCEPT_NOISE) != 0, (flags & VLM_STRICT) != 0};
}

vlm_judgement JudgementOf(const TJudgement& j)
{
    switch (j.plausibility) {
    case TPlausibility::Noise: return VLM_JUDGED_NOISE;
    case TPlausibility::CannotTell: return VLM_JUDGED_CANNOT_TELL;
    case TPlausibility::Plausible: break;
    }
    return j.strong ? VLM_JUDGED_STRONG : VLM_JUDGED_PLAUSIBLE;
}

template <class T>
void Set(T* to, T value)
{
    if (to)
        *to = value;
}

// Checks that `out` has room for the `needed` bytes a call writes there.
void CheckRoom(std::size_t needed, const void* out, const std::size_t* outLength)
{
    Require(outLength, "out_length");
    Require(out || needed == 0, "out");
    if (*outLength < needed)
        throw EStatus(VLM_ERR_BUFFER, "the output needs " + std::to_string(needed) + " bytes, " +
                                          std::to_string(*outLength) + " given");
}

TCipherStream& StreamOf(vlm_stream* stream)
{
    TLive<vlm_stream>::Check(stream);
    return stream->stream;
}

} // namespace

extern "C" {

const char* vlm_version(void) { return VELLUMOR_VERSION; }

const char* vlm_strerror(vlm_status status)
{
    switch (status) {
    case VLM_OK: return "success";
    case VLM_ERR_ARGUMENT: return "invalid argument";
    case VLM_ERR_ALGORITHM: return "unknown algorithm";
    case VLM_ERR_HANDLE: return "not a live handle";
    case VLM_ERR_FINISHED: return "the stream has ended";
    case VLM_ERR_BUFFER: return "output buffer too small";
    case VLM_ERR_ENCODING: return "the pass phrase cannot be written in that encoding";
    case VLM_ERR_FILE: return "a file could not be read or written";
    case VLM_ERR_EXISTS: return "the output exists";
    case VLM_ERR_NOISE: return "the decryption looks like noise: the pass phrase or the algorithm is probably wrong";
    case VLM_ERR_NO_CANDIDATE: return "no single algorithm and key give data";
    case VLM_ERR_CANNOT_TELL: return "too short to tell from noise";
    case VLM_ERR_MEMORY: return "out of memory";
    case VLM_ERR_INTERNAL: return "internal error";
    case VLM_STATUS_INT: break;
    }
    return "unknown status";
}

const char* vlm_last_message(void) { return LastMessage.c_str(); }

size_t vlm_algorithm_count(void) { return CipherClasses().size(); }

const char* vlm_algorithm_name(size_t index)
{
    const std::vector<std::string>* names = nullptr;
    if (Guarded([&] { names = &AlgorithmNames(); }) != VLM_OK || index >= names->size())
        return nullptr;
    return (*names)[index].c_str();
}

vlm_status vlm_keys_new(const void* passphrase, size_t length, const char* encoding, int variants, vlm_keys** keys)
{
    return Guarded([&] {
        Require(keys, "keys");
        *keys = nullptr;
        const TSecret text(reinterpret_cast<const char*>(Bytes(passphrase, length).data()), length);
        *keys = Adopt(new vlm_keys{KeyCandidates(text, encoding ? encoding : "", variants != 0)});
    });
}

size_t vlm_keys_count(const vlm_keys* keys)
{
    std::size_t n = 0;
    Guarded([&] { n = KeysOf(keys).size(); });
    return n;
}

const char* vlm_keys_encoding(const vlm_keys* keys, size_t index)
{
    const char* name = nullptr;
    Guarded([&] {
        const TKeyCandidates& k = KeysOf(keys);
        if (index < k.size())
            name = k[index].encoding.c_str();
    });
    return name;
}

void vlm_keys_free(vlm_keys* keys) { Free(keys); }

vlm_status vlm_stream_new(vlm_direction direction, const char* algorithm, const vlm_keys* keys, size_t key_index,
                          vlm_stream** stream)
{
    return Guarded([&] {
        Require(stream, "stream");
        *stream = nullptr;
        Require(direction == VLM_ENCRYPT || direction == VLM_DECRYPT, "a direction");
        const TKeyCandidates& k = KeysOf(keys);
        if (key_index >= k.size())
            throw EStatus(VLM_ERR_ARGUMENT, "no key " + std::to_string(key_index));
        const auto d = direction == VLM_ENCRYPT ? TFileJobDirection::Encrypt : TFileJobDirection::Decrypt;
        *stream = Adopt(new vlm_stream{TCipherStream(d, *Algorithm(algorithm, false), k[key_index].key)});
    });
}

vlm_status vlm_stream_update(vlm_stream* stream, const void* in, size_t length, void* out, size_t* out_length)
{
    return Guarded([&] {
        TCipherStream& s = StreamOf(stream);
        const auto bytes = Bytes(in, length);
        if (s.Finished())
            throw EStreamFinished();
        CheckRoom((s.Held() + length) / s.BlockSize() * s.BlockSize(), out, out_length);
        *out_length = s.Update(bytes, static_cast<std::uint8_t*>(out));
    });
}

vlm_status vlm_stream_final(vlm_stream* stream, void* out, size_t* out_length)
{
    return Guarded([&] {
        TCipherStream& s = StreamOf(stream);
        if (s.Finished())
            throw EStreamFinished();
        CheckRoom(s.Held(), out, out_length);
        *out_length = s.Final(static_cast<std::uint8_t*>(out));
    });
}

void vlm_stream_free(vlm_stream* stream) { Free(stream); }

vlm_status vlm_file_run(vlm_direction direction, const char* input, const char* output, const char* algorithm,
                        const vlm_keys* keys, unsigned threads, unsigned flags)
{
    return Guarded([&] {
        Require(input, "input");
        Require(output, "output");
        Require(direction == VLM_ENCRYPT || direction == VLM_DECRYPT, "a direction");
        const bool decrypt = direction == VLM_DECRYPT;
        const auto d = decrypt ? TFileJobDirection::Decrypt : TFileJobDirection::Encrypt;
        const TCipherRequest request = Request(algorithm, decrypt, flags);
        const TKeyCandidates& k = KeysOf(keys);
        const bool replace = (flags & VLM_REPLACE) != 0;
        const std::unique_ptr<IFileSystem> files = CreateFileSystem(replace);
        TFileRun run(*files, input, output, replace);
        TRunCipher chosen;
        try {
            chosen = ChooseRunCipher(request, d, run, k);
        } catch (const ECipherRefused& e) {
            throw ECipherRefused(e.Why, std::string(input) + ": " + e.what() + "; nothing written");
        }
        run.Run(d, *chosen.cipher, *chosen.key, {}, threads);
    });
}

vlm_status vlm_judge(const void* data, size_t length, vlm_judgement* judgement, char* type, size_t type_size)
{
    return Guarded([&] {
        Require(judgement, "judgement");
        const auto bytes = Bytes(data, length);
        const TJudgement j = JudgeStart(bytes.first(std::min(bytes.size(), PlausibilitySampleSize)));
        *judgement = JudgementOf(j);
        if (type && type_size > 0) {
            const std::size_t n = std::min(j.type.size(), type_size - 1);
            std::memcpy(type, j.type.data(), n);
            type[n] = 0;
        }
    });
}

vlm_status vlm_identify(const void* start, size_t length, const vlm_keys* keys, const char* algorithm,
                        vlm_candidates** candidates)
{
    return Guarded([&] {
        Require(candidates, "candidates");
        *candidates = nullptr;
        const auto bytes = Bytes(start, length);
        const TKeyCandidates& k = KeysOf(keys);
        const TVLM_cipherclass* named = Algorithm(algorithm, true);
        const TAlgorithms algorithms = named ? TAlgorithms(&named, 1) : CipherClasses();
        auto result = std::make_unique<vlm_candidates>();
        for (const TCandidate& c :
             JudgeCandidates(bytes.first(std::min(bytes.size(), PlausibilitySampleSize)), k, algorithms))
            result->entries.push_back(
                {NameOf(*c.algorithm), IndexOf(k, &c.key->key), JudgementOf(c.judgement), c.judgement.type});
        *candidates = Adopt(result.release());
    });
}

size_t vlm_candidates_count(const vlm_candidates* candidates)
{
    std::size_t n = 0;
    Guarded([&] {
        TLive<vlm_candidates>::Check(candidates);
        n = candidates->entries.size();
    });
    return n;
}

vlm_status vlm_candidate(const vlm_candidates* candidates, size_t index, const char** algorithm, size_t* key_index,
                         vlm_judgement* judgement, const char** type)
{
    return Guarded([&] {
        TLive<vlm_candidates>::Check(candidates);
        if (index >= candidates->entries.size())
            throw EStatus(VLM_ERR_ARGUMENT, "no candidate " + std::to_string(index));
        const auto& e = candidates->entries[index];
        Set(algorithm, e.algorithm);
        Set(key_index, e.key);
        Set(judgement, e.judgement);
        Set(type, e.type.c_str());
    });
}

void vlm_candidates_free(vlm_candidates* candidates) { Free(candidates); }

vlm_status vlm_choose(const void* start, size_t length, const vlm_keys* keys, const char* algorithm, unsigned flags,
                      const char** chosen_algorithm, size_t* key_index)
{
    return Guarded([&] {
        Require(chosen_algorithm, "chosen_algorithm");
        Require(key_index, "key_index");
        const auto bytes = Bytes(start, length);
        const TKeyCandidates& k = KeysOf(keys);
        const TRunCipher r = ChooseRunCipher(Request(algorithm, true, flags), TFileJobDirection::Decrypt, bytes, k);
        *chosen_algorithm = NameOf(r.cipher->ClassType());
        *key_index = IndexOf(k, r.key);
    });
}

} // extern "C"
