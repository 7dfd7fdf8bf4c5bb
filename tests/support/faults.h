// The environment under which vellumor-cli's chosen system calls fail, for
// tests that run it as a process (see faults.cpp for what `faults` holds).
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vlm::test {

inline std::vector<std::pair<std::string, std::string>> Faults(const std::string& faults)
{
    // AddressSanitizer wants its own library first; the shim only passes calls on.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", VLM_FAULTS_LIBRARY},
            {"VLM_FAULTS", faults},
            {"ASAN_OPTIONS", (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"}};
}

} // namespace vlm::test
