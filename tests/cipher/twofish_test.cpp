// What is Twofish's own: the choice of its kernel. The rest is the block
// cipher contract (blockcipher_contract_test.cpp), which runs the chosen
// kernel and, in its portable twin, the portable one.
#include <gtest/gtest.h>

#include "cipher/algorithms/twofish/kernels.h"
#include "cipher/cpu.h"
#include "support/kernelchoice.h"

namespace {

// The BMI2 kernel runs where the processor has BMI1 and BMI2.
TEST(TwofishKernels, ChoiceFollowsTheProcessorAndTheSwitch)
{
    vlm::test::ExpectKernelChoice(vlm::twofish::AvailableKernels(), vlm::twofish::PortableKernel,
                                  vlm::twofish::ActiveKernel(), vlm::cpu::HasBmi2());
}

} // namespace
