#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Waits for one expected reply in the bytes that a device sends, for at most a time-out.

    Bytes are read and compared one at a time with the reply: a byte that equals the next expected
    one advances the match, any other byte starts it again from the reply's first byte (and is not
    itself compared with that first byte). Every byte read is consumed, also those that were
    waiting before the call, and none is read after the reply is complete.

    Where the bytes come from, what time it is and how to sleep until a byte arrives are the
    Source's, so that the matcher runs as well on a device and the real clock as on a recorded
    stream and an invented clock.
*/
class ReplyMatcher
{
public:
    //==============================================================================
    /** The device's bytes and the clock that the matcher works with. */
    class Source
    {
    public:
        virtual ~Source() = default;

        /** Takes the next byte that has arrived and not been read; false when there is none. */
        virtual bool readByte (juce::uint8& byte) = 0;

        /** A millisecond counter that wraps at 2^32. */
        virtual juce::uint32 getMillisecondCounter() = 0;

        /** Sleeps until a byte is waiting or the time is up, whichever comes first. */
        virtual void waitForData (int maxMilliseconds) = 0;

        /** True when the wait must end at once without a reply. */
        virtual bool shouldGiveUp() = 0;
    };

    //==============================================================================
    /** True once the count expected bytes have come in a row before timeoutMs have passed. */
    static bool waitForReply (Source& source, const juce::uint8* expected, int count, juce::uint16 timeoutMs);

    /** The longest that one sleep lasts while nothing arrives, so that a request to give up is
        heard promptly. */
    static constexpr int sleepSliceMs = 20;
};
