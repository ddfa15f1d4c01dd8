/*
 * Feeds bytes into a fake raw MIDI device and checks what the input port hands to a callback. The
 * port must deliver whole messages in order however the bytes are split, stop promptly with
 * nothing handed over after the stop, and end quietly when the device goes. The Collector is
 * called on the port's reading thread and stores each message under a lock, while the test thread
 * polls it.
 */
#include "FakeRawMidiDevice.h"

#include "device/alsa/AlsaMidiInputPort.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Keeps what the port hands over; notes a call that comes while the test says none may.
    class Collector  : public juce::MidiInputCallback
    {
    public:
        // The port passes no source, so a call with one is counted and the tests expect the count
        // to stay zero.
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            if (source != nullptr)
                ++callsWithSource;

            // Calls that come after the test set the flag are counted, to show that nothing
            // arrives after a stop.
            if (forbidden)
                ++forbiddenCalls;

            // The lock shares the list with the test thread, which reads it through getMessages.
            const std::lock_guard<std::mutex> sl (lock);
            messages.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());
        }

        std::vector<Bytes> getMessages() const
        {
            const std::lock_guard<std::mutex> sl (lock);
            // Returns a copy, so the caller never reads the list while the callback appends to it.
            return messages;
        }

        // Polls every millisecond until count messages have arrived or the time-out has passed,
        // and returns false on time-out.
        bool waitForMessages (size_t count, int timeoutMs = 5000) const
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (getMessages().size() < count)
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                juce::Thread::sleep (1);
            }

            return true;
        }

        std::atomic<bool> forbidden { false };
        std::atomic<int> forbiddenCalls { 0 }, callsWithSource { 0 };

    private:
        mutable std::mutex lock;
        std::vector<Bytes> messages;
    };

    // A twelve-byte system-exclusive message, fed one byte at a time below.
    const Bytes statusAnswer { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x03, 0xf7 };
}

//==============================================================================
TEST (AlsaMidiInputPort, HandsOverWhatArrivesInPiecesAsWholeMessagesInOrder)
{
    FakeRawMidiDevice device;
    Collector collector;
    AlsaMidiInputPort port (device.open(), collector);
    port.start();

    for (const auto byte : statusAnswer)
        device.feed ({ byte });

    // A three-byte message split 2 + 1, with the start of the next message in the same piece; that
    // message ends in a later piece.
    device.feed ({ 0x90, 0x3c });
    device.feed ({ 0x40, 0xf0, 0x01 });
    device.feed ({ 0xf7 });

    ASSERT_TRUE (collector.waitForMessages (3));
    EXPECT_EQ (collector.getMessages(), (std::vector<Bytes> { statusAnswer, { 0x90, 0x3c, 0x40 }, { 0xf0, 0x01, 0xf7 } }));
    // The port names no source when it hands over a message.
    EXPECT_EQ (collector.callsWithSource, 0);
}

TEST (AlsaMidiInputPort, KeepsEveryByteOfAFloodInOrder)
{
    FakeRawMidiDevice device;
    Collector collector;
    AlsaMidiInputPort port (device.open(), collector);
    port.start();

    std::vector<Bytes> sent;

    for (int i = 0; i < 500; ++i)
    {
        Bytes message { 0xf0 };

        // Adds i % 40 data bytes, 0 to 39, each masked to seven bits so that none reads as a
        // status byte; message 45 has the data 45 to 49 and seven bytes in all.
        for (int j = 0; j < i % 40; ++j)
            message.push_back ((juce::uint8) ((i + j) & 0x7f));

        message.push_back (0xf7);
        sent.push_back (message);
        device.feed (message);
    }

    ASSERT_TRUE (collector.waitForMessages (sent.size()));
    EXPECT_EQ (collector.getMessages(), sent);
}

TEST (AlsaMidiInputPort, StopReturnsPromptlyAndNothingIsHandedOverAfterIt)
{
    FakeRawMidiDevice device;
    Collector collector;
    AlsaMidiInputPort port (device.open(), collector);
    port.start();

    std::atomic<bool> feeding { true };
    // Keeps the device busy, so stop has to end a reading thread that has data to read.
    std::thread feeder ([&]
    {
        while (feeding)
        {
            device.feed ({ 0xc0, 0x01 });
            std::this_thread::yield();
        }
    });

    ASSERT_TRUE (collector.waitForMessages (100));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    port.stop();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // Set only after stop returns, so any callback counted from here came after the stop.
    collector.forbidden = true;

    // The feeder goes on for 100 ms after the stop, and none of what it feeds may be handed over
    // before the restart.
    juce::Thread::sleep (100);
    feeding = false;
    feeder.join();

    EXPECT_LT (elapsed, 1000.0);
    EXPECT_EQ (collector.forbiddenCalls, 0);

    // Started again, it goes on with what has arrived meanwhile.
    collector.forbidden = false;
    const auto before = collector.getMessages().size();
    // The feeder has been joined, so any new message comes from bytes fed while the port was
    // stopped.
    port.start();
    EXPECT_TRUE (collector.waitForMessages (before + 1));
}

TEST (AlsaMidiInputPort, AnIdleInputStopsPromptly)
{
    FakeRawMidiDevice device;
    Collector collector;
    AlsaMidiInputPort port (device.open(), collector);
    port.start();
    // Lets the reading thread settle into waiting for data that never comes.
    juce::Thread::sleep (50);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    port.stop();

    // Stop must also wake a reading thread that has nothing to read.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}

TEST (AlsaMidiInputPort, ADeviceThatGoesEndsTheReadingQuietly)
{
    FakeRawMidiDevice device;
    Collector collector;

    {
        AlsaMidiInputPort port (device.open(), collector);
        port.start();

        device.feed ({ 0xc0, 0x01 });
        ASSERT_TRUE (collector.waitForMessages (1));

        // From now on every call fails with ENODEV.
        device.failAfter (0, -ENODEV);
        juce::Thread::sleep (100);
        // After 100 ms for the reading thread to notice, the call count must hold still for
        // another 100 ms.
        const auto callsAfterGoing = device.getNumCalls();
        juce::Thread::sleep (100);

        // The reading has ended: the device is no longer asked for anything.
        EXPECT_EQ (device.getNumCalls(), callsAfterGoing);
    }

    // The port closes the device once, and the failure produces no message.
    EXPECT_EQ (device.getNumCloses(), 1);
    EXPECT_EQ (collector.getMessages().size(), 1u);
}
