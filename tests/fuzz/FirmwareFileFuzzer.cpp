// A firmware file's bytes, as the generic upload turns them into the messages it sends.

#include "protocol/SysexMessageSplitter.h"

#include "FuzzTarget.h"

#include <cstdint>
#include <vector>

namespace
{
    bool isWholeMessage (const juce::uint8* message, int length)
    {
        if (length < 2 || message[0] != 0xf0 || message[length - 1] != 0xf7)
            return false;

        for (int i = 1; i < length - 1; ++i)
            if (message[i] >= 0x80)
                return false;

        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the file's length, so that a read past its end is seen.
    const std::vector<juce::uint8> file (data, data + size);
    const auto* const bytes = file.empty() ? nullptr : file.data();

    SysexMessageSplitter messages (bytes, (int) file.size());
    const auto accepted = messages.isClean();

    std::vector<juce::uint8> joined;
    auto allWhole = ! file.empty();
    const juce::uint8* start = nullptr;
    int length = 0;

    while (messages.getNextMessage (start, length))
    {
        fuzzCheck (length > 0 && start >= bytes && start + length <= bytes + file.size(),
                   "every message lies inside the file");
        allWhole = allWhole && isWholeMessage (start, length);
        joined.insert (joined.end(), start, start + length);
    }

    // The upload asks for messages only once the file is accepted; refused, it sends nothing.
    fuzzCheck (joined == file, "the messages put back together are the file's bytes");
    fuzzCheck (accepted == allWhole,
               "a file is accepted exactly when every message runs from F0 to F7 with no status byte inside");
    return 0;
}
