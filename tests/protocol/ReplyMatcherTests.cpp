// The wait for the Varnet's status reply on an invented clock. Inputs that the fuzz target
// (tests/fuzz/ReplyWaitFuzzer.cpp) finds at fault join the table.
#include "protocol/ReplyMatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // The reply every case below waits for; the matcher must see all of its bytes in this order.
    const Bytes statusReply { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x03, 0xf7 };

    Bytes join (std::initializer_list<Bytes> parts)
    {
        Bytes all;

        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    }

    // Bytes arrive at the given times; time passes only while the matcher sleeps.
    class ScriptedSource  : public ReplyMatcher::Source
    {
    public:
        // The matcher reads the clock as counterAtStart plus now, while now counts virtual
        // milliseconds from 0 and is what the arrival times are compared with.
        ScriptedSource (Bytes bytesToSend, std::vector<juce::uint32> arrivalTimes, juce::uint32 counterAtStart)
            : bytes (std::move (bytesToSend)), arrivals (std::move (arrivalTimes)), start (counterAtStart)
        {
        }

        bool readByte (juce::uint8& byte) override
        {
            // A byte can be read only once its arrival time has come; otherwise the matcher has to
            // sleep, which is the only thing that moves the clock.
            if (numRead == bytes.size() || arrivalOf (numRead) > now)
                return false;

            byte = bytes[numRead++];
            return true;
        }

        juce::uint32 getMillisecondCounter() override   { return start + now; }

        // Wakes up when the next byte arrives, or when the time is up.
        void waitForData (int maxMilliseconds) override
        {
            longestSleep = juce::jmax (longestSleep, maxMilliseconds);
            const auto wakeUp = now + (juce::uint32) maxMilliseconds;
            // The clock jumps to the earlier of the end of the sleep and the next byte's arrival:
            // with now at 0, a sleep of the slice length and the next byte due at 499, now becomes
            // the smaller of the two. With every byte read it simply advances by the full sleep.
            now = numRead < bytes.size() ? juce::jmin (wakeUp, arrivalOf (numRead)) : wakeUp;
        }

        bool shouldGiveUp() override                    { return giveUp; }

        // Bytes with no arrival time of their own count as there from time 0.
        juce::uint32 arrivalOf (size_t index) const     { return index < arrivals.size() ? arrivals[index] : 0; }

        Bytes bytes;
        std::vector<juce::uint32> arrivals;
        juce::uint32 start;
        juce::uint32 now = 0;
        size_t numRead = 0;
        int longestSleep = 0;
        bool giveUp = false;
    };

    struct ReplyCase
    {
        const char* name;
        Bytes stream;
        // bytesRead is how many bytes the matcher must have consumed when it returns, found or
        // not.
        std::vector<juce::uint32> arrivals; // per byte; missing ones arrive at once
        juce::uint16 timeout;
        bool found;
        size_t bytesRead;
    };

    class ReplyMatchTest  : public ::testing::TestWithParam<ReplyCase> {};
}

//==============================================================================
TEST_P (ReplyMatchTest, FindsTheReplyExactlyWhenItArrivesInTime)
{
    const auto& c = GetParam();

    // Near the counter's wrap, so that the time-out is measured across it.
    ScriptedSource source (c.stream, c.arrivals, 0xffffff00u);
    // 0xffffff00 plus 256 wraps the 32-bit counter, so the wrap falls 256 ms into every 500 ms
    // time-out below.
    const auto found = ReplyMatcher::waitForReply (source, statusReply.data(), (int) statusReply.size(), c.timeout);

    EXPECT_EQ (found, c.found);
    EXPECT_EQ (source.numRead, c.bytesRead) << "every byte up to the reply is consumed, none after it";
    // The clock must never pass the time-out, and no single sleep may be longer than the matcher's
    // own slice.
    EXPECT_LE (source.now, c.timeout);
    EXPECT_LE (source.longestSleep, ReplyMatcher::sleepSliceMs);

    if (! found)
    {
        EXPECT_EQ (source.now, c.timeout) << "without the reply the wait lasts its whole time-out";
    }
}

// Worked rows: in afterTheSamePrefix the 3 stray prefix bytes and the 12 of the reply give 15
// bytes read and no match, because a byte that breaks a partial match is not retried as a fresh
// start; in lastByteAtTheTimeOut the last byte arrives at exactly 500, so only 11 bytes are read
// in time; with a time-out of 0 nothing is read at all.
INSTANTIATE_TEST_SUITE_P (Streams, ReplyMatchTest, ::testing::Values (
    ReplyCase { "replyAlone", statusReply, {}, 500, true, 12 },
    ReplyCase { "noiseBeforeAndAfter", join ({ { 0x90, 0x40 }, statusReply, { 0xf8 } }), {}, 500, true, 14 },
    ReplyCase { "afterAStrayStart", join ({ { 0xf0 }, statusReply }), {}, 500, false, 13 },
    ReplyCase { "afterTheSamePrefix", join ({ { 0xf0, 0x00, 0x6b }, statusReply }), {}, 500, false, 15 },
    ReplyCase { "otherAnswer", { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x04, 0xf7 }, {}, 500, false, 12 },
    ReplyCase { "lastByteJustInTime", statusReply, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 499 }, 500, true, 12 },
    ReplyCase { "lastByteAtTheTimeOut", statusReply, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500 }, 500, false, 11 },
    ReplyCase { "noTimeAtAll", statusReply, {}, 0, false, 0 },
    ReplyCase { "nothingArrives", {}, {}, 500, false, 0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// giveUp is set before the call, so the matcher must return false without reading a byte or
// sleeping, although the whole reply is already available.
TEST (ReplyMatcher, StopsAtOnceWhenToldToGiveUp)
{
    ScriptedSource source (statusReply, {}, 0);
    source.giveUp = true;

    EXPECT_FALSE (ReplyMatcher::waitForReply (source, statusReply.data(), (int) statusReply.size(), 500));
    EXPECT_EQ (source.numRead, 0u);
    EXPECT_EQ (source.now, 0u);
}
