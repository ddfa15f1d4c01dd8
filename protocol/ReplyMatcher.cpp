/*
 * Compares the source's bytes with the expected reply until it is complete, time runs out or the
 * source asks to give up.
 */
#include "protocol/ReplyMatcher.h"

bool ReplyMatcher::waitForReply (Source& source, const juce::uint8* expected, int count, juce::uint16 timeoutMs)
{
    const auto start = source.getMillisecondCounter();
    int matched = 0;

    for (;;)
    {
        // Unsigned subtraction keeps elapsed correct across a counter wrap.
        const auto elapsed = source.getMillisecondCounter() - start;

        if (elapsed >= timeoutMs || source.shouldGiveUp())
            return false;

        juce::uint8 byte = 0;

        if (source.readByte (byte))
        {
            if (byte != expected[matched])
                matched = 0;
            else if (++matched == count)
                return true;
        }
        else
        {
            source.waitForData (juce::jmin ((int) (timeoutMs - elapsed), sleepSliceMs));
        }
    }
}
