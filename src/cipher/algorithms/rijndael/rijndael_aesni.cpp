// Built with -maes -msse4.1; runs only where the processor has AES-NI.
#include "cipher/algorithms/rijndael/lanes.h"

namespace vlm::rijndael {

// Eight blocks in flight cover the latency of one round instruction.
const TKernel AesNiKernel{"AES-NI", &Crypt<TXmm, 8, false>, &Crypt<TXmm, 8, true>, &EncryptCbc, &DecryptCbc<TXmm, 8>};

} // namespace vlm::rijndael
