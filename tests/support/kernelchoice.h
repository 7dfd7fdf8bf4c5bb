// The check every algorithm with kernels of its own shares: the portable
// kernel comes first and is all there is when the portable code is forced;
// the active kernel is the last, the fastest the processor offers; and there
// is more than one exactly where the processor has what the others need.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "cipher/cpu.h"

namespace vlm::test {

template <class Kernel>
void ExpectKernelChoice(const std::vector<const Kernel*>& kernels, const Kernel& portable, const Kernel& active,
                        [[maybe_unused]] bool processorHasMore)
{
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), &portable);
    EXPECT_EQ(&active, kernels.back());
    if (vlm::cpu::PortableOnly()) {
        EXPECT_EQ(kernels.size(), 1u);
    }
#if defined(__x86_64__)
    EXPECT_EQ(kernels.size() > 1, processorHasMore);
#endif
}

} // namespace vlm::test
