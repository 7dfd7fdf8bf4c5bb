// Each registered class runs its published known answers; the build without
// Botan has this instead of the suites that compare with it.
#include <gtest/gtest.h>

#include "cipher/registry.h"

TEST(SelfTest, EveryHashAndCipherPasses)
{
    EXPECT_FALSE(CipherClasses().empty());
    for (const TVLM_hashclass* cls : HashClasses())
        EXPECT_TRUE(cls->RunSelfTest()) << cls->QueryAlgorithm();
    for (const TVLM_cipherclass* cls : CipherClasses())
        EXPECT_TRUE(cls->RunSelfTest()) << cls->QueryAlgorithm();
}
