// The wait for the device's status reply, over an arbitrary stream of received bytes on an
// invented clock: bytes arrive at chosen times, the counter starts anywhere (across its wrap too),
// and the wait may be told to give up.

#include "protocol/ReplyMatcher.h"

#include "FuzzTarget.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
    constexpr std::array<juce::uint8, 12> statusReply { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51,
                                                        0x05, 0x00, 0x00, 0x03, 0xf7 };

    struct Arrival
    {
        juce::uint32 time; // milliseconds after the wait began
        juce::uint8 byte;
    };

    // The stream and the clock. Time passes only while the matcher sleeps; a sleep ends early when
    // the next byte arrives.
    class StreamSource  : public ReplyMatcher::Source
    {
    public:
        StreamSource (const std::vector<Arrival>& arrivalsToUse, juce::uint32 counterAtStart, juce::uint32 giveUpTime)
            : arrivals (arrivalsToUse), start (counterAtStart), giveUpAt (giveUpTime)
        {
        }

        bool readByte (juce::uint8& byte) override
        {
            if (numRead == arrivals.size() || arrivals[numRead].time > now)
                return false;

            byte = arrivals[numRead++].byte;
            return true;
        }

        juce::uint32 getMillisecondCounter() override       { return start + now; }

        void waitForData (int maxMilliseconds) override
        {
            fuzzCheck (maxMilliseconds > 0 && maxMilliseconds <= ReplyMatcher::sleepSliceMs,
                       "every sleep is short and not empty");

            const auto wakeUp = now + (juce::uint32) maxMilliseconds;
            now = numRead < arrivals.size() ? juce::jmin (wakeUp, arrivals[numRead].time) : wakeUp;
        }

        bool shouldGiveUp() override                        { return now >= giveUpAt; }

        const std::vector<Arrival>& arrivals;
        const juce::uint32 start;
        const juce::uint32 giveUpAt;
        juce::uint32 now = 0;
        size_t numRead = 0;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input (data, size);

    const auto counterAtStart = input.ConsumeIntegral<juce::uint32>();
    const auto timeout = input.ConsumeIntegralInRange<juce::uint16> (0, 3000);
    const auto giveUpAt = input.ConsumeBool() ? input.ConsumeIntegralInRange<juce::uint32> (0, 3000) : 0xffffffffu;

    std::vector<juce::uint8> expected (statusReply.begin(), statusReply.end());

    if (input.ConsumeBool())
        expected = input.ConsumeBytes<juce::uint8> (input.ConsumeIntegralInRange<size_t> (1, 16));

    if (expected.empty())
        return -1;

    const auto replyAt = input.ConsumeIntegralInRange<size_t> (0, 64);
    const auto withReply = input.ConsumeBool();

    std::vector<Arrival> arrivals;
    juce::uint32 time = 0;

    while (input.remaining_bytes() > 0)
    {
        time += input.ConsumeBool() ? input.ConsumeIntegralInRange<juce::uint32> (1, 200) : 0;
        arrivals.push_back ({ time, input.ConsumeIntegral<juce::uint8>() });

        if (withReply && arrivals.size() == replyAt)
            for (auto byte : expected)
                arrivals.push_back ({ time, byte });
    }

    // The match as the procedure defines it: a differing byte starts it again and is not compared
    // with the first expected byte. Only bytes that arrived before the time-out, and before the
    // wait was told to give up, can be read.
    const auto deadline = juce::jmin ((juce::uint32) timeout, giveUpAt);
    size_t matched = 0, readable = 0, replyEnd = 0;

    for (; readable < arrivals.size() && arrivals[readable].time < deadline && replyEnd == 0; ++readable)
    {
        if (arrivals[readable].byte != expected[matched])
            matched = 0;
        else if (++matched == expected.size())
            replyEnd = readable + 1;
    }

    // A copy of exactly the reply's length, so that a read past its end is seen.
    const std::vector<juce::uint8> reply (expected);
    StreamSource source (arrivals, counterAtStart, giveUpAt);
    const auto found = ReplyMatcher::waitForReply (source, reply.data(), (int) reply.size(), timeout);

    fuzzCheck (found == (replyEnd != 0), "the reply is found exactly when the stream holds it in time");
    fuzzCheck (source.numRead == (found ? replyEnd : readable),
               "every byte up to the reply is read and none after it");
    fuzzCheck (source.now <= timeout, "the wait never lasts longer than its time-out");
    fuzzCheck (found || source.now >= deadline, "the wait ends without the reply only at its deadline");
    return 0;
}
