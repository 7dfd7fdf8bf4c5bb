#include "cli/commands.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "cipher/base64.h"
#include "cli/passphrase.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/key.h"
#include "job/textrun.h"
#include "platform/console.h"

namespace {

// Standard input to standard output, the failures worded as the tool's.
void RunOnStandardStreams(TVLM_cipher& cipher, TFileJobDirection direction, const TCipherRequest& request)
{
    const auto in = AdoptStandard(TStandardStream::Input);
    const auto out = AdoptStandard(TStandardStream::Output);
    TVerdict verdict = TVerdict::Data;
    try {
        if (direction == TFileJobDirection::Encrypt)
            EncryptTextRun(cipher, *in, *out);
        else
            verdict = DecryptTextRun(cipher, *in, *out, request);
    } catch (const ETextTooLong&) {
        throw std::runtime_error("standard input: too long for text mode (use encrypt)");
    } catch (const EBase64& e) {
        throw std::runtime_error(std::string("standard input: ") + e.what());
    } catch (const ECipherRefused& e) {
        RaiseRefusal(e, "standard input");
    }
    out->Close();
    TellVerdict(verdict, "the decrypted text");
}

} // namespace

int RunTextCommand(const TOptions& o, TFileJobDirection direction)
{
    if (!o.operands.empty())
        throw EUsage(o.command + " reads standard input and takes no file names");
    // The pass phrase first: without a source for it, stop before waiting on
    // input. It keys the cipher at once and is wiped, so that only the key
    // schedule is left while the input is read.
    std::unique_ptr<TVLM_cipher> cipher = FixedAlgorithm(o).Create();
    ReadPassphraseKey(o.passphrase,
                      direction == TFileJobDirection::Encrypt ? TPassphraseUse::New : TPassphraseUse::Existing)
        .Key(*cipher);
    struct TWipe {
        TVLM_cipher& cipher;
        ~TWipe() { cipher.Wipe(); }
    } wipe{*cipher};
    RunOnStandardStreams(*cipher, direction, CipherRequest(o, direction));
    return 0;
}
