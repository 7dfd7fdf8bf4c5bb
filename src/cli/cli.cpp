#include "cli/cli.h"

#include <cstdio>
#include <exception>
#include <string>

#include "cipher/registry.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/usage.h"

namespace {

int RunSelfTest()
{
    bool all = true;
    auto report = [&all](const auto& cls) {
        const bool ok = cls.RunSelfTest();
        all = all && ok;
        std::printf("%-10s %s\n", cls.QueryAlgorithm().c_str(), ok ? "ok" : "FAILED");
    };
    for (const TVLM_hashclass* cls : HashClasses())
        report(*cls);
    for (const TVLM_cipherclass* cls : CipherClasses())
        report(*cls);
    return all ? 0 : 1;
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        throw EUsage("no command given");
    const TOptions o = ParseOptions(argc - 1, argv + 1);
    if (o.command == "--help" || o.command == "-h") {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (o.command == "--version") {
        std::puts("vellumor-cli " VELLUMOR_VERSION);
        return 0;
    }
    if (o.command == "encrypt-files" || o.command == "decrypt-files")
        return RunBatchCommand(o,
                               o.command == "encrypt-files" ? TFileJobDirection::Encrypt : TFileJobDirection::Decrypt);
    const bool known = o.command == "encrypt" || o.command == "decrypt" || o.command == "encrypt-text" ||
                       o.command == "decrypt-text" || o.command == "selftest";
    if (known && !o.batchOption.empty())
        throw EUsage("option " + o.batchOption + " is for encrypt-files and decrypt-files only");
    if (o.command == "encrypt" || o.command == "decrypt")
        return RunFileCommand(o, o.command == "encrypt" ? TFileJobDirection::Encrypt : TFileJobDirection::Decrypt);
    if (o.command == "encrypt-text" || o.command == "decrypt-text")
        return RunTextCommand(o, o.command == "encrypt-text" ? TFileJobDirection::Encrypt : TFileJobDirection::Decrypt);
    if (o.command == "selftest") {
        if (!o.operands.empty())
            throw EUsage("selftest takes no operands");
        return RunSelfTest();
    }
    throw EUsage("unknown command '" + o.command + "'");
}

} // namespace

int RunCli(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const EUsage& e) {
        std::fprintf(stderr, "vellumor-cli: %s\nTry 'vellumor-cli --help' for more information.\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vellumor-cli: %s\n", e.what());
        return 1;
    }
}
