// What every fuzz target shares: libFuzzer's entry, and what a target does when an invariant
// breaks: say which, and abort, so that libFuzzer counts the input as a crash and saves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

inline void fuzzCheck (bool holds, const char* invariant)
{
    if (holds)
        return;

    std::fprintf (stderr, "Broken invariant: %s\n", invariant);
    std::abort();
}
