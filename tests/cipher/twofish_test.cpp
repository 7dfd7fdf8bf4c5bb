// What is Twofish's own: the choice of its kernel. The rest is the block
// cipher contract (blockcipher_contract_test.cpp), which runs the chosen
// kernel and, in its portable twin, the portable one.
#include <gtest/gtest.h>

#include "cipher/algorithms/twofish/kernels.h"
#include "cipher/cpu.h"

namespace {

// The portable kernel comes first and is all there is when the portable
// code is forced; otherwise the BMI2 kernel runs where the processor has it.
TEST(TwofishKernels, ChoiceFollowsTheProcessorAndTheSwitch)
{
    const auto kernels = vlm::twofish::AvailableKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), &vlm::twofish::PortableKernel);
    EXPECT_EQ(&vlm::twofish::ActiveKernel(), kernels.back());
    if (vlm::cpu::PortableOnly()) {
        EXPECT_EQ(kernels.size(), 1u);
    }
#if defined(__x86_64__)
    EXPECT_EQ(kernels.size() > 1, vlm::cpu::HasBmi2());
#endif
}

} // namespace
