#include "FakeRawMidiDevice.h"

#include "device/AlsaMidiOutputPort.h"

#include <gmock/gmock.h>

#include <cerrno>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    constexpr int shortStallLimitMs = 150;

    juce::MidiMessage sysexOf (int numDataBytes, int seed = 0)
    {
        Bytes data ((size_t) numDataBytes);

        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (juce::uint8) ((i * 7 + (size_t) seed) & 0x7f);

        return juce::MidiMessage::createSysExMessage (data.data(), (int) data.size());
    }

    Bytes bytesOf (const juce::MidiMessage& message)
    {
        return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
    }

    struct PortWithFake
    {
        explicit PortWithFake (int bytesPerCall, int stallLimitMs = shortStallLimitMs)
            : fake (32, bytesPerCall),
              port (std::make_unique<AlsaMidiOutputPort> (fake.open(), stallLimitMs))
        {
        }

        FakeRawMidiDevice fake;
        std::unique_ptr<AlsaMidiOutputPort> port;
    };

    double millisecondsToRun (const std::function<void()>& function)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        function();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }
}

//==============================================================================
TEST (AlsaMidiOutputPort, HandsOverEveryByteInOrderWhateverTheDevicesPace)
{
    for (const auto bytesPerCall : { 1, 3, 16, 32 })
    {
        PortWithFake rig (bytesPerCall);
        Bytes expected;

        for (const auto size : { 1, 10, 31, 32, 33, 500 })
        {
            const auto message = sysexOf (size, size);
            ASSERT_TRUE (rig.port->sendMessageNow (message)) << bytesPerCall << " " << size;

            // Returning means the driver has taken the whole message: nothing is left to hand over.
            const auto sent = bytesOf (message);
            expected.insert (expected.end(), sent.begin(), sent.end());
            ASSERT_EQ (rig.fake.getWritten(), expected) << bytesPerCall << " " << size;
        }

        const auto shortMessage = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        ASSERT_TRUE (rig.port->sendMessageNow (shortMessage));
        EXPECT_EQ (rig.fake.getWritten().size(), expected.size() + 3);
    }
}

TEST (AlsaMidiOutputPort, AnInterruptedWriteIsRepeatedAndTheDeviceStaysUsable)
{
    PortWithFake rig (8);
    rig.fake.interruptNextWrite (-EINTR);

    const auto message = sysexOf (100);
    EXPECT_TRUE (rig.port->sendMessageNow (message));
    EXPECT_EQ (rig.fake.getWritten(), bytesOf (message));
    EXPECT_FALSE (rig.port->hasGone());
}

TEST (AlsaMidiOutputPort, ADeviceThatTakesNothingEndsTheSendAfterTheStallLimit)
{
    PortWithFake rig (8);

    // The buffer is full and the device takes nothing.
    rig.fake.fillBuffer (32);
    rig.fake.setBytesPerCall (0);

    auto result = true;
    const auto elapsed = millisecondsToRun ([&] { result = rig.port->sendMessageNow (sysexOf (100)); });

    EXPECT_FALSE (result);
    EXPECT_GE (elapsed, shortStallLimitMs - 1.0);
    EXPECT_LT (elapsed, shortStallLimitMs + 1000.0);
    EXPECT_TRUE (rig.fake.getWritten().empty());

    // A stall is not a device that has gone: once it takes bytes again, sending works.
    EXPECT_FALSE (rig.port->hasGone());
    rig.fake.setBytesPerCall (8);
    EXPECT_TRUE (rig.port->sendMessageNow (sysexOf (40)));
}

TEST (AlsaMidiOutputPort, ReturnsOnlyOnceAPacedDeviceHasTakenTheMessage)
{
    // 800 bytes at 4,000 bytes/s spend 200 ms on the wire, far longer than the stall limit; the
    // device takes bytes all the time, so that is no stall.
    PortWithFake rig (0, 60);
    rig.fake.setBytesPerSecond (4000);
    const auto message = sysexOf (798);

    auto result = false;
    const auto elapsed = millisecondsToRun ([&] { result = rig.port->sendMessageNow (message); });

    EXPECT_TRUE (result);
    EXPECT_EQ (rig.fake.getWritten(), bytesOf (message));

    // Only the last buffer's worth may still wait in the driver when the send returns.
    EXPECT_GE (rig.fake.getNumTaken(), 800 - 32);
    EXPECT_GE (elapsed, (800 - 32) * 1000.0 / 4000.0 - 5.0);
}

struct GoneCase
{
    const char* what;
    int bytesTakenFirst;
    int error;
};

class AlsaMidiOutputPortGone  : public ::testing::TestWithParam<GoneCase> {};

TEST_P (AlsaMidiOutputPortGone, FailsTheSendAndEveryLaterCallAtOnce)
{
    PortWithFake rig (8, 10000);
    rig.fake.failAfter (GetParam().bytesTakenFirst, GetParam().error);

    auto result = true;
    const auto elapsed = millisecondsToRun ([&] { result = rig.port->sendMessageNow (sysexOf (200)); });

    EXPECT_FALSE (result);
    EXPECT_TRUE (rig.port->hasGone());
    EXPECT_LT (elapsed, 1000.0);
    EXPECT_LE ((int) rig.fake.getWritten().size(), GetParam().bytesTakenFirst + 32);

    const auto callsBefore = rig.fake.getNumCalls();
    EXPECT_FALSE (rig.port->sendMessageNow (sysexOf (10)));
    EXPECT_FALSE (rig.port->waitUntilSent());
    EXPECT_EQ (rig.fake.getNumCalls(), callsBefore);
}

INSTANTIATE_TEST_SUITE_P (Errors, AlsaMidiOutputPortGone, ::testing::Values (
    GoneCase { "unplugged before the first byte", 0, -ENODEV },
    GoneCase { "unplugged in the middle of a message", 50, -ENODEV },
    GoneCase { "driver error", 20, -EIO },
    GoneCase { "handle no longer usable", 5, -EBADFD }),
    [] (const auto& testCase) { return juce::String (testCase.param.what).replace (" ", "_").toStdString(); });

//==============================================================================
TEST (AlsaMidiOutputPort, WaitUntilSentReturnsOnceTheBufferIsEmptyAndTheDriverDrained)
{
    PortWithFake rig (2);
    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (100)));
    ASSERT_GT (rig.fake.getNumBytesQueued(), 0);

    EXPECT_TRUE (rig.port->waitUntilSent());
    EXPECT_EQ (rig.fake.getNumBytesQueued(), 0);
    EXPECT_EQ (rig.fake.getNumTaken(), 102);
    EXPECT_EQ (rig.fake.getNumDrains(), 1);
    EXPECT_EQ (rig.fake.getQueuedAtFirstDrain(), 0);
}

TEST (AlsaMidiOutputPort, WaitUntilSentGivesUpOnAStalledDeviceWithoutDraining)
{
    PortWithFake rig (8);
    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (100)));
    rig.fake.setBytesPerCall (0);

    auto result = true;
    const auto elapsed = millisecondsToRun ([&] { result = rig.port->waitUntilSent(); });

    EXPECT_FALSE (result);
    EXPECT_GE (elapsed, shortStallLimitMs - 1.0);
    EXPECT_LT (elapsed, shortStallLimitMs + 1000.0);
    EXPECT_EQ (rig.fake.getNumDrains(), 0);
}

TEST (AlsaMidiOutputPort, WaitUntilSentReportsADeviceThatGoesWhileEmptying)
{
    PortWithFake rig (4, 10000);
    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (100)));
    rig.fake.failAfter (rig.fake.getNumTaken() + 8, -ENODEV);

    EXPECT_FALSE (rig.port->waitUntilSent());
    EXPECT_TRUE (rig.port->hasGone());
}

TEST (AlsaMidiOutputPort, ClosingLetsAWorkingDeviceTakeWhatIsQueued)
{
    PortWithFake rig (4);
    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (100)));
    ASSERT_GT (rig.fake.getNumBytesQueued(), 0);

    rig.port.reset();
    EXPECT_EQ (rig.fake.getNumCloses(), 1);
    EXPECT_EQ (rig.fake.getNumDrops(), 0);
    EXPECT_EQ (rig.fake.getNumTaken(), 102);
}

TEST (AlsaMidiOutputPort, ClosingDropsWhatAStuckDeviceDidNotTakeWithinAMoment)
{
    PortWithFake rig (4, 10000);
    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (100)));
    rig.fake.setBytesPerCall (0);

    const auto elapsed = millisecondsToRun ([&] { rig.port.reset(); });

    EXPECT_LT (elapsed, 1000.0);
    EXPECT_EQ (rig.fake.getNumDrops(), 1);
    EXPECT_EQ (rig.fake.getNumCloses(), 1);
}

TEST (AlsaMidiOutputPort, ClosingAGoneDeviceDoesNotWaitForIt)
{
    PortWithFake rig (4, 10000);
    rig.fake.failAfter (10, -ENODEV);
    ASSERT_FALSE (rig.port->sendMessageNow (sysexOf (100)));

    const auto callsBefore = rig.fake.getNumCalls();
    rig.port.reset();
    EXPECT_EQ (rig.fake.getNumCalls(), callsBefore);
    EXPECT_EQ (rig.fake.getNumCloses(), 1);
}
