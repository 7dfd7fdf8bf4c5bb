// Throughput of our ciphers and MD5 beside Botan 2 and OpenSSL 3, measured in
// the same run on 8 KiB buffers, with a closing table of ratios.
#include <benchmark/benchmark.h>

#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cipher/md5.h"
#include "cipher/registry.h"

namespace {

// Must stay a whole multiple of each cipher's block size: the unpadded CBC calls and the block
// counts below leave no room for a remainder. 8192 bytes make 1024 blocks of 8 bytes or 512 of 16.
constexpr std::size_t BufferSize = 8192;

// Our cipher name -> the peers' names for the same cipher; empty where a
// peer lacks it, and no entry where both do. Ciphers of 128-bit blocks run
// with 128-bit keys, like the file job's keying from an MD5 digest.
struct Peer {
    // An empty name keeps RegisterAll from registering that peer, and its cell in the table
    // becomes "-".
    std::string botan, openssl;
};
// The keys must equal what QueryAlgorithm returns, letter for letter; a cipher not found here runs
// without peers. The OpenSSL names carry no mode, since OpenSsl appends it: "AES-128" becomes
// "AES-128-CBC".
const std::map<std::string, Peer> Peers = {
    {"DES", {"DES", "DES"}},       {"Cast128", {"CAST-128", "CAST5"}},
    {"Cast256", {"CAST-256", ""}}, {"Rijndael", {"AES-128", "AES-128"}},
    {"Twofish", {"Twofish", ""}},
};

std::vector<std::uint8_t> Buffer() { return std::vector<std::uint8_t>(BufferSize, 0x5A); }

// Only the first 16 bytes are set, as many as Ours and Botan use at most.
const std::uint8_t Key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Call it after the timing loop, when the iteration count is final: 1000 iterations give 8192000
// bytes. From this the library derives the bytes_per_second counter that RatioReporter reads.
void Count(benchmark::State& state) { state.SetBytesProcessed(std::int64_t(state.iterations() * BufferSize)); }

enum class Op { Block, CbcEncrypt, CbcDecrypt };

// Creation and key setup stay outside the loop, so only the cipher's work is timed. The buffer is
// processed in place, each pass working on the output of the one before.
void Ours(benchmark::State& state, const TVLM_cipherclass* cls, Op op)
{
    auto cipher = cls->Create();
    // The cast is unchecked, so each class in the registry has to create a TVLM_blockcipher.
    auto& block = static_cast<TVLM_blockcipher&>(*cipher);
    // Sizes here are in bits, while Botan's key lengths below are in bytes.
    const std::uint32_t bits = cls->QueryMaxKeySize() < 128 ? cls->QueryMaxKeySize() : 128;
    block.Setup(Key, bits);
    const std::size_t b = cls->QueryBlockSize() / 8;
    auto buf = Buffer();
    for (auto _ : state) {
        switch (op) {
        case Op::Block: block.EncryptBlocks(buf.data(), buf.data(), BufferSize / b); break;
        case Op::CbcEncrypt: block.EncryptModeCBC(buf.data(), buf.data(), BufferSize); break;
        case Op::CbcDecrypt: block.DecryptModeCBC(buf.data(), buf.data(), BufferSize); break;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    Count(state);
}

// Sharing the library's name does no harm: before "::" the compiler looks up only namespaces and
// types, so Botan:: still means the library.
void Botan(benchmark::State& state, const std::string& name, Op op)
{
    auto buf = Buffer();
    if (op == Op::Block) {
        auto cipher = Botan::BlockCipher::create_or_throw(name);
        cipher->set_key(Key, cipher->maximum_keylength() < 16 ? cipher->maximum_keylength() : 16);
        for (auto _ : state) {
            cipher->encrypt_n(buf.data(), buf.data(), BufferSize / cipher->block_size());
            benchmark::DoNotOptimize(buf.data());
        }
    } else {
        auto mode = Botan::Cipher_Mode::create_or_throw(name + "/CBC/NoPadding",
                                                        op == Op::CbcEncrypt ? Botan::ENCRYPTION : Botan::DECRYPTION);
        mode->set_key(Key, mode->key_spec().maximum_keylength() < 16 ? mode->key_spec().maximum_keylength() : 16);
        const std::vector<std::uint8_t> iv(mode->default_nonce_length());
        // Started once, so the chain runs on from one iteration to the next.
        mode->start(iv);
        for (auto _ : state) {
            mode->process(buf.data(), buf.size());
            benchmark::DoNotOptimize(buf.data());
        }
    }
    Count(state);
}

void OpenSsl(benchmark::State& state, const std::string& name, Op op)
{
    const std::string full = name + (op == Op::Block ? "-ECB" : "-CBC");
    // Finds only what the loaded providers offer, hence the loading in main before any benchmark
    // runs. On null the run is marked as an error, which the reporter leaves out.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, full.c_str(), nullptr);
    if (!cipher) {
        state.SkipWithError("cipher not available");
        return;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const std::uint8_t iv[16] = {};
    EVP_CipherInit_ex2(ctx, cipher, Key, iv, op == Op::CbcDecrypt ? 0 : 1, nullptr);
    // With padding on, decryption would hold back the last block of each update.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    auto buf = Buffer();
    int len = 0;
    for (auto _ : state) {
        EVP_CipherUpdate(ctx, buf.data(), &len, buf.data(), int(buf.size()));
        benchmark::DoNotOptimize(buf.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    Count(state);
}

void Md5Ours(benchmark::State& state)
{
    TVLM_md5 md5;
    auto buf = Buffer();
    std::uint8_t digest[16];
    for (auto _ : state) {
        // Restarted in each iteration, so that every digest covers one 8 KiB message, finishing
        // included, as with both peers.
        md5.Start();
        md5.Absorb(buf.data(), BufferSize);
        md5.Finish(digest);
        benchmark::DoNotOptimize(digest);
    }
    Count(state);
}

void Md5Botan(benchmark::State& state)
{
    auto md5 = Botan::HashFunction::create_or_throw("MD5");
    auto buf = Buffer();
    for (auto _ : state) {
        // No restart is needed, because final() also resets the hash for the next message.
        md5->update(buf);
        benchmark::DoNotOptimize(md5->final());
    }
    Count(state);
}

void Md5OpenSsl(benchmark::State& state)
{
    auto buf = Buffer();
    unsigned char digest[16];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(buf.data(), buf.size(), digest, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    Count(state);
}

// Prints the usual console lines, then one table row per operation with
// each implementation's MB/s and our ratio to the fastest peer.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed run never reached Count and has no bytes_per_second, so at() below would
            // throw.
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            // Splits at the last slash: "DES/CBC-encrypt/Botan" gives the operation
            // "DES/CBC-encrypt" and the implementation "Botan". Benchmark names must therefore end
            // in the implementation.
            const auto slash = name.rfind('/');
            const double mbs = run.counters.at("bytes_per_second") / 1e6;
            results_[name.substr(0, slash)][name.substr(slash + 1)] = mbs;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n| operation | Vellumor MB/s | Botan MB/s | OpenSSL MB/s | ratio to the faster peer |\n");
        std::printf("|---|---:|---:|---:|---:|\n");
        for (const auto& [operation, byImpl] : results_) {
            // Zero stands for "not measured"; cell and the ratio both turn it into "-".
            auto get = [&](const char* impl) {
                const auto it = byImpl.find(impl);
                return it == byImpl.end() ? 0.0 : it->second;
            };
            const double ours = get("Vellumor"), botan = get("Botan"), openssl = get("OpenSSL");
            const double peer = botan > openssl ? botan : openssl;
            auto cell = [](double v) { return v > 0 ? std::to_string(int(v + 0.5)) : std::string("-"); };
            char ratio[32] = "-";
            // Guards the division when neither peer ran. With ours at 300 and the peers at 400 and
            // 250, the ratio is 0.75.
            if (peer > 0)
                std::snprintf(ratio, sizeof ratio, "%.2f", ours / peer);
            std::printf("| %s | %s | %s | %s | %s |\n", operation.c_str(), cell(ours).c_str(), cell(botan).c_str(),
                        cell(openssl).c_str(), ratio);
        }
    }

private:
    // Operation, then implementation, to MB/s; gathered over all ReportRuns calls until Finalize
    // prints them, sorted by operation name.
    std::map<std::string, std::map<std::string, double>> results_;
};

void RegisterAll()
{
    const std::pair<Op, const char*> ops[] = {
        {Op::Block, "EncryptBlocks"}, {Op::CbcEncrypt, "CBC-encrypt"}, {Op::CbcDecrypt, "CBC-decrypt"}};
    for (const TVLM_cipherclass* cls : CipherClasses()) {
        const std::string ours = cls->QueryAlgorithm();
        const auto found = Peers.find(ours);
        const Peer peer = found == Peers.end() ? Peer{} : found->second;
        for (const auto& [op, opName] : ops) {
            const std::string base = ours + "/" + opName + "/";
            // The arguments are copied into the registered benchmark, so the loop's strings may go
            // before it runs; cls is only a pointer and must outlive the run.
            benchmark::RegisterBenchmark((base + "Vellumor").c_str(), Ours, cls, op);
            if (!peer.botan.empty())
                benchmark::RegisterBenchmark((base + "Botan").c_str(), Botan, peer.botan, op);
            if (!peer.openssl.empty())
                benchmark::RegisterBenchmark((base + "OpenSSL").c_str(), OpenSsl, peer.openssl, op);
        }
    }
    benchmark::RegisterBenchmark("MD5/Vellumor", Md5Ours);
    benchmark::RegisterBenchmark("MD5/Botan", Md5Botan);
    benchmark::RegisterBenchmark("MD5/OpenSSL", Md5OpenSsl);
}

} // namespace

int main(int argc, char** argv)
{
    // DES and CAST5 live in OpenSSL's legacy provider.
    OSSL_PROVIDER_load(nullptr, "legacy");
    // Loading any provider explicitly stops OpenSSL from loading the default one by itself, and
    // AES and MD5 come from there.
    OSSL_PROVIDER_load(nullptr, "default");
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
