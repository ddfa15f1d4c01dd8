/*
 * Checks how MidiInterfaceClass buffers received bytes. Input arriving through FakeMidiPortSource
 * is kept in a receive ring, readData hands it out oldest first, and waitForData reports whether
 * any is waiting. The MidiReceiveRing fixture builds an input-only interface with input "A"
 * already chosen, while the overflow cases build their own so each starts empty. countingBytes
 * gives every position a distinguishable value and readAll reads up to a limit, so every test
 * compares exact byte runs.
 */
#include "DeviceTestHelpers.h"
#include "FakeMidiPortSource.h"

#include <gmock/gmock.h>

using talvion::test::choose;

namespace
{
    // Bytes that tell their position apart across more than one trip round the ring.
    std::vector<juce::uint8> countingBytes (int first, int count)
    {
        std::vector<juce::uint8> bytes;

        // Values wrap at 250 rather than 256, so position 0 gives 0 while position 256 gives 6.
        for (int i = first; i < first + count; ++i)
            bytes.push_back ((juce::uint8) (i % 250));

        return bytes;
    }

    std::vector<juce::uint8> readAll (InterfaceBaseClass& interface, unsigned int maxBytes = 1000)
    {
        std::vector<juce::uint8> buffer (maxBytes + 1, 0);
        // The readAll helper reads at most maxBytes. Resizing to the returned count makes only the
        // bytes actually read take part in comparisons.
        const auto n = interface.readData (buffer.data(), maxBytes);
        EXPECT_GE (n, 0);
        buffer.resize ((size_t) n);
        return buffer;
    }

    class MidiReceiveRing  : public ::testing::Test
    {
    protected:
        MidiReceiveRing()
        {
            // Id 1 is input "A". With one input, id 2 is (Disconnected).
            choose (midi, "Input Selector", 1);
        }

        FakeMidiPortSource ports { {}, { "A" } };
        MidiInterfaceClass midi { false, true, ports };
    };
}

//==============================================================================
struct OverflowCase
{
    int numArrived;
    int firstKept;
    int numKept;
};

class MidiReceiveRingOverflow  : public ::testing::TestWithParam<OverflowCase> {};

TEST_P (MidiReceiveRingOverflow, KeepsOnlyWhatTheRingCouldHold)
{
    FakeMidiPortSource ports ({}, { "A" });
    MidiInterfaceClass midi (false, true, ports);
    choose (midi, "Input Selector", 1);

    // All bytes arrive before any read.
    ASSERT_TRUE (ports.deliverBytes (countingBytes (0, GetParam().numArrived)));

    EXPECT_EQ (readAll (midi), countingBytes (GetParam().firstKept, GetParam().numKept));
    EXPECT_TRUE (readAll (midi).empty());
}

// The expected results follow the arrival count modulo 256. 255 arrivals leave all 255 readable,
// while 256 leave none. 300 arrivals leave positions 256 to 299, which is 44 bytes, and 600 leave
// 512 to 599, which is 88.
INSTANTIATE_TEST_SUITE_P (ArrivalsWithoutARead, MidiReceiveRingOverflow, ::testing::Values (
    OverflowCase { 10, 0, 10 },
    OverflowCase { 255, 0, 255 },
    OverflowCase { 256, 0, 0 },
    OverflowCase { 300, 256, 44 },
    OverflowCase { 600, 512, 88 }));

TEST_F (MidiReceiveRing, HandsOutBytesOldestFirstAcrossTheEndOfTheRing)
{
    ASSERT_TRUE (ports.deliverBytes (countingBytes (0, 200)));
    EXPECT_EQ (readAll (midi), countingBytes (0, 200));

    // Positions 200 to 299 cross the 256 boundary. They come out in reads of 30, 1 and 69 bytes,
    // still in order.
    ASSERT_TRUE (ports.deliverBytes (countingBytes (200, 100)));
    EXPECT_EQ (readAll (midi, 30), countingBytes (200, 30));
    EXPECT_EQ (readAll (midi, 1), countingBytes (230, 1));
    EXPECT_EQ (readAll (midi), countingBytes (231, 69));
}

TEST_F (MidiReceiveRing, AReadOfNothingTakesNothing)
{
    ASSERT_TRUE (ports.deliverBytes (countingBytes (0, 12)));

    // A limit of 0 returns nothing and leaves all 12 bytes for the next read.
    EXPECT_TRUE (readAll (midi, 0).empty());
    EXPECT_EQ (readAll (midi), countingBytes (0, 12));
}

TEST_F (MidiReceiveRing, KeepsUnreadBytesWhileTheInputIsClosed)
{
    ASSERT_TRUE (ports.deliverBytes (countingBytes (0, 12)));
    EXPECT_EQ (readAll (midi, 2), countingBytes (0, 2));

    // Choosing (Disconnected) closes the input, so the note-on is not delivered. The 10 unread
    // bytes stay hidden until the input reopens.
    choose (midi, "Input Selector", 2);
    EXPECT_FALSE (ports.deliver (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_TRUE (readAll (midi).empty());

    choose (midi, "Input Selector", 1);
    EXPECT_EQ (readAll (midi), countingBytes (2, 10));
}

TEST_F (MidiReceiveRing, AWaitForDataReturnsAtOnceWhileBytesAreWaiting)
{
    ASSERT_TRUE (ports.deliverBytes (countingBytes (0, 3)));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (midi.waitForData (10000));
    // Waiting does not consume bytes, so a second wait also returns at once.
    EXPECT_TRUE (midi.waitForData (10000)) << "waiting takes nothing";
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);

    EXPECT_EQ (readAll (midi), countingBytes (0, 3));
    // Once the ring is drained, a zero-length wait reports no data.
    EXPECT_FALSE (midi.waitForData (0));
}

TEST_F (MidiReceiveRing, AWaitForDataThatHearsNothingSleepsItsTimeAndSaysSo)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (midi.waitForData (60));
    // 59 rather than 60 allows for timer rounding.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 59.0);
}

TEST_F (MidiReceiveRing, AWaitForDataSeesNoBytesWhileTheInputIsClosed)
{
    ASSERT_TRUE (ports.deliverBytes (countingBytes (0, 4)));
    choose (midi, "Input Selector", 2);
    EXPECT_FALSE (midi.waitForData (0)) << "readData would give none of them";

    choose (midi, "Input Selector", 1);
    EXPECT_TRUE (midi.waitForData (0));
    EXPECT_EQ (readAll (midi), countingBytes (0, 4));
}

TEST_F (MidiReceiveRing, TakesEveryKindOfMessageAsPlainBytes)
{
    const auto note = juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90);
    const juce::uint8 sysexStart[] = { 0xf0, 0x00, 0x6b, 0x2d };
    const juce::uint8 sysexRest[] = { 0x7f, 0x55, 0x51, 0x05, 0xf7 };

    ASSERT_TRUE (ports.deliver (note));
    ASSERT_TRUE (ports.deliver (juce::MidiMessage (sysexStart, (int) sizeof (sysexStart), 0.0)));
    ASSERT_TRUE (ports.deliver (juce::MidiMessage (sysexRest, (int) sizeof (sysexRest), 0.0)));

    // Note-on channel 2 arrives as status 91. The two System Exclusive pieces come out as one
    // continuous byte run, with no boundary between them.
    EXPECT_EQ (readAll (midi), (std::vector<juce::uint8> { 0x91, 64, 90, 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0xf7 }));
}
