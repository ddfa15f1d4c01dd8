#include "FakeRawMidiDevice.h"

#include "device/alsa/AlsaMidiOutputPort.h"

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
        explicit PortWithFake (int bytesPerCall, int stallLimitMs = shortStallLimitMs, int bufferSize = 32)
            : fake (bufferSize, bytesPerCall),
              port (std::make_unique<AlsaMidiOutputPort> (fake.open(), stallLimitMs))
        {
        }

        // A port whose device has gone closes it on a thread of its own.
        ~PortWithFake()
        {
            port.reset();
            fake.waitForCloses (1, 5000);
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
    // Linux's buffer and a full-speed USB MIDI driver, which takes up to seven 64-byte transfers
    // of 48 MIDI bytes at once. The paces run from a device far slower than the writer to one
    // that empties the buffer at every call, where each write would find the driver almost dry.
    constexpr int kernelBufferSize = 8192, usbDriverReach = 7 * 48;

    for (const auto bytesPerCall : { 16, 23, 400, 8192 })
    {
        PortWithFake rig (bytesPerCall, shortStallLimitMs, kernelBufferSize);
        rig.fake.setDriverReach (usbDriverReach);
        Bytes expected;

        for (int i = 0; i < 600; ++i)
        {
            const auto size = i == 300 ? 20000 : 1 + (i * 37) % 40;
            const auto message = sysexOf (size, i);
            ASSERT_TRUE (rig.port->sendMessageNow (message)) << bytesPerCall << " " << i;

            const auto sent = bytesOf (message);
            expected.insert (expected.end(), sent.begin(), sent.end());

            // What the driver has not taken waits here, in order, and never more than half its
            // buffer.
            const auto written = rig.fake.getWritten();
            ASSERT_EQ (written.size() + (size_t) rig.port->getNumBytesGathered(), expected.size()) << bytesPerCall << " " << i;
            ASSERT_TRUE (std::equal (written.begin(), written.end(), expected.begin())) << bytesPerCall << " " << i;
            ASSERT_LE (rig.port->getNumBytesGathered(), kernelBufferSize / 2) << bytesPerCall << " " << i;
        }

        ASSERT_TRUE (rig.port->waitUntilSent()) << bytesPerCall;
        EXPECT_EQ (rig.fake.getWritten(), expected) << bytesPerCall;
        EXPECT_EQ (rig.fake.getNumTaken(), (int) expected.size()) << bytesPerCall;
        EXPECT_EQ (rig.port->getNumBytesGathered(), 0) << bytesPerCall;
        EXPECT_EQ (rig.fake.getNumRacyWrites(), 0) << bytesPerCall;
    }
}

TEST (AlsaMidiOutputPort, AMessageAfterAPauseGoesStraightToTheDriver)
{
    PortWithFake rig (8192, shortStallLimitMs, 8192);
    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (30)));
    ASSERT_TRUE (rig.port->waitUntilSent());

    const auto query = sysexOf (7, 3);
    ASSERT_TRUE (rig.port->sendMessageNow (query));
    EXPECT_EQ (rig.port->getNumBytesGathered(), 0);
    EXPECT_EQ (rig.fake.getWritten().size(), 32u + 9u);
}

struct InterruptedCase
{
    const char* call;
    void (FakeRawMidiDevice::*interrupt) (int);
};

class AlsaMidiOutputPortInterrupted  : public ::testing::TestWithParam<InterruptedCase> {};

TEST_P (AlsaMidiOutputPortInterrupted, RepeatsTheCallAndTheDeviceStaysUsable)
{
    // A signal that reaches the sending thread is no failure of the device.
    PortWithFake rig (8);
    const auto first = sysexOf (100);
    ASSERT_TRUE (rig.port->sendMessageNow (first));
    (rig.fake.*GetParam().interrupt) (-EINTR);

    const auto second = sysexOf (20, 1);
    EXPECT_TRUE (rig.port->sendMessageNow (second));
    EXPECT_TRUE (rig.port->waitUntilSent());
    EXPECT_FALSE (rig.port->hasGone());

    auto expected = bytesOf (first);
    const auto secondBytes = bytesOf (second);
    expected.insert (expected.end(), secondBytes.begin(), secondBytes.end());
    EXPECT_EQ (rig.fake.getWritten(), expected);
}

INSTANTIATE_TEST_SUITE_P (Calls, AlsaMidiOutputPortInterrupted, ::testing::Values (
    InterruptedCase { "write", &FakeRawMidiDevice::interruptNextWrite },
    InterruptedCase { "drain", &FakeRawMidiDevice::interruptNextDrain },
    InterruptedCase { "status", &FakeRawMidiDevice::interruptNextStatus }),
    [] (const auto& testCase) { return std::string (testCase.param.call); });

TEST (AlsaMidiOutputPort, ADeviceThatTakesNothingEndsTheSendAfterTheStallLimit)
{
    PortWithFake rig (8);

    // The buffer is full and the device takes nothing.
    rig.fake.fillBuffer (rig.fake.getBufferSize());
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
    ASSERT_EQ (rig.fake.getBufferSize(), 32);
    rig.fake.setBytesPerSecond (4000);
    const auto message = sysexOf (798);

    auto result = false;
    const auto elapsed = millisecondsToRun ([&] { result = rig.port->sendMessageNow (message); });

    EXPECT_TRUE (result);

    // Only the last buffer's worth may still wait in the driver when the send returns, and at
    // most half as much again here, if the device ran almost dry at the end.
    const auto waiting = 32 + rig.port->getNumBytesGathered();
    EXPECT_LE (waiting, 32 + 16);
    EXPECT_GE (rig.fake.getNumTaken(), 800 - waiting);
    EXPECT_GE (elapsed, (800 - waiting) * 1000.0 / 4000.0 - 5.0);

    EXPECT_TRUE (rig.port->waitUntilSent());
    EXPECT_EQ (rig.fake.getWritten(), bytesOf (message));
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

TEST (AlsaMidiOutputPort, WaitUntilSentReturnsOnlyOnceTheDeviceHasTheTransfersUnderWay)
{
    // A DIN cable's pace behind a full-speed USB MIDI driver: once the buffer is empty, seven
    // transfers of 48 bytes, 108 ms of bytes, may still be crossing, and the driver's drain waits
    // only 50 ms for them. A pause that follows must start when the device has the last byte.
    PortWithFake rig (0, 3000, 8192);
    rig.fake.setBytesPerSecond (3125);
    rig.fake.setTransfersInFlight (7 * 48, 50);

    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (998)));
    EXPECT_TRUE (rig.port->waitUntilSent());
    EXPECT_EQ (rig.fake.getNumTaken(), 1000);
}

TEST (AlsaMidiOutputPort, WaitUntilSentWithNothingNewOnlyLooksWhetherTheDeviceIsStillThere)
{
    // As during the burn, when the procedure asks after every pause.
    PortWithFake rig (8);
    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (100)));
    ASSERT_TRUE (rig.port->waitUntilSent());
    const auto drains = rig.fake.getNumDrains();

    EXPECT_TRUE (rig.port->waitUntilSent());
    EXPECT_EQ (rig.fake.getNumDrains(), drains);

    rig.fake.failAfter (rig.fake.getNumTaken(), -ENODEV);
    EXPECT_FALSE (rig.port->waitUntilSent());
    EXPECT_TRUE (rig.port->hasGone());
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
    // Linux's close waits up to ten seconds for what a gone device left in the driver.
    PortWithFake rig (4, 10000);
    rig.fake.failAfter (10, -ENODEV);
    ASSERT_FALSE (rig.port->sendMessageNow (sysexOf (100)));
    rig.fake.holdCloses();

    const auto callsBefore = rig.fake.getNumCalls();
    const auto elapsed = millisecondsToRun ([&] { rig.port.reset(); });

    EXPECT_LT (elapsed, 1000.0);
    EXPECT_EQ (rig.fake.getNumCalls(), callsBefore);
    EXPECT_EQ (rig.fake.getNumCloses(), 0);

    rig.fake.releaseCloses();
    EXPECT_TRUE (rig.fake.waitForCloses (1, 5000));
}

TEST (AlsaMidiOutputPort, ClosingGivesAWorkingDeviceOnlyAMomentWhateverItsPace)
{
    // A slow device that keeps taking bytes would take seconds to empty a large buffer.
    PortWithFake rig (1, 10000, 8192);
    ASSERT_TRUE (rig.port->sendMessageNow (sysexOf (8000)));

    const auto elapsed = millisecondsToRun ([&] { rig.port.reset(); });

    EXPECT_LT (elapsed, 1000.0);
    EXPECT_EQ (rig.fake.getNumDrops(), 1);
    EXPECT_EQ (rig.fake.getNumCloses(), 1);
}
