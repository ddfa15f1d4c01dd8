/*
 * Checks and cuts a byte range into sysex messages: isClean scans the whole range without moving,
 * and getNextMessage advances position, one message per call.
 */
#include "protocol/SysexMessageSplitter.h"

#include <algorithm>

namespace
{
    constexpr juce::uint8 startOfExclusive = 0xf0;
    constexpr juce::uint8 endOfExclusive = 0xf7;
}

SysexMessageSplitter::SysexMessageSplitter (const juce::uint8* data, int size) noexcept
    : start (data),
      end (data == nullptr ? data : data + juce::jmax (0, size)),
      position (data)
{
}

bool SysexMessageSplitter::isClean() const noexcept
{
    if (start == end)
        return false;

    for (auto* byte = start; byte != end;)
    {
        if (*byte++ != startOfExclusive)
            return false;

        while (byte != end && *byte < 0x80)
            ++byte;

        if (byte == end || *byte++ != endOfExclusive)
            return false;
    }

    return true;
}

bool SysexMessageSplitter::getNextMessage (const juce::uint8*& messageStart, int& messageLength) noexcept
{
    if (position == end)
        return false;

    // With the bytes F0 01 F7 F0 02 F7, the first call finds F7 at index 2 and hands out 3 bytes,
    // leaving position at index 3.
    const auto* const messageEnd = std::find (position, end, endOfExclusive);
    const auto* const next = messageEnd == end ? end : messageEnd + 1;

    messageStart = position;
    messageLength = (int) (next - position);
    position = next;
    return true;
}
