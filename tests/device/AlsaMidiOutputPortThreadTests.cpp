/*
 * Checks that a send or a wait on an AlsaMidiOutputPort, blocked by a raw MIDI device that has
 * stopped taking bytes, returns false soon after it is told to abort, and that the port is still
 * usable afterwards. Each call runs on its own JUCE thread, which records the call's result and
 * when it ended. The main thread reads both once the thread has exited. The parameterised fixture
 * runs both tests once for sendMessageNow and once for waitUntilSent. The second test checks that
 * a SendAbort::Scope replaces the thread's own exit flag as the abort condition.
 */
#include "FakeRawMidiDevice.h"

#include "device/SendAbort.h"
#include "device/alsa/AlsaMidiOutputPort.h"

#include <gmock/gmock.h>

#include <atomic>

namespace
{
    // Runs one call of the port on a JUCE thread, as the protocol thread makes it.
    class CallingThread  : public juce::Thread
    {
    public:
        // Takes the port call to run as a function returning true on success.
        explicit CallingThread (std::function<bool()> portCall)
            : juce::Thread ("Protocol Thread"), call (std::move (portCall)) {}

        // Waits up to ten seconds for the thread, so a failed test does not destroy the object
        // while the call is still running on it.
        ~CallingThread() override       { stopThread (10000); }

        void run() override
        {
            // Stored as 1 or 0 so that the initial -1 can mean the call has not returned yet.
            result = call() ? 1 : 0;
            // Taken straight after the call, so the tests can measure how long the call took to
            // end after it was asked to.
            finishedAt = juce::Time::getMillisecondCounterHiRes();
        }

        std::atomic<int> result { -1 };
        std::atomic<double> finishedAt { 0.0 };

    private:
        std::function<bool()> call;
    };

    // The 1000 data bytes of 0x11 give a sysex far larger than a stalled device can take, so
    // sendMessageNow has to block.
    juce::MidiMessage longSysex()
    {
        std::vector<juce::uint8> data (1000, 0x11);
        return juce::MidiMessage::createSysExMessage (data.data(), (int) data.size());
    }
}

struct AbortCase
{
    const char* what;
    bool sendFirst;
};

// The device takes a little and then stalls; its stall limit is far longer than the test. A
// waitUntilSent has a short message of its own to wait for.
class AlsaMidiOutputPortAbort  : public ::testing::TestWithParam<AbortCase>
{
protected:
    void SetUp() override
    {
        if (! GetParam().sendFirst)
        {
            // For waitUntilSent, the first 20 data bytes of the long sysex are sent as a message
            // of their own. This happens before the device stops taking bytes, so the wait has
            // something pending and stays blocked.
            ASSERT_TRUE (port.sendMessageNow (juce::MidiMessage::createSysExMessage (message.getSysExData(), 20)));
        }

        // Once this is set, the device takes no more bytes, so the call under test can only end by
        // being aborted.
        device.setBytesPerCall (0);
    }

    // The call under test, sendMessageNow or waitUntilSent.
    bool callPort()         { return GetParam().sendFirst ? port.sendMessageNow (message) : port.waitUntilSent(); }

    FakeRawMidiDevice device { 32, 4 };
    // The 60000 passed to the port is the stall limit from the fixture's comment, far longer than
    // the test's 500 ms bound.
    AlsaMidiOutputPort port { device.open(), 60000 };
    const juce::MidiMessage message = longSysex();
};

TEST_P (AlsaMidiOutputPortAbort, ReturnsFalsePromptlyWhenTheCallingThreadIsAskedToStop)
{
    CallingThread thread ([this] { return callPort(); });
    thread.startThread();
    // Gives the call 200 ms to reach its blocking point. A result of -1 afterwards shows the call
    // is still waiting and has not already failed.
    juce::Thread::sleep (200);
    ASSERT_EQ (thread.result, -1) << "the call should still be waiting for the device";

    const auto askedAt = juce::Time::getMillisecondCounterHiRes();
    thread.signalThreadShouldExit();
    ASSERT_TRUE (thread.waitForThreadToExit (5000));

    EXPECT_EQ (thread.result, 0);
    // The call must end within 500 ms of the exit request, which shows it polls the flag while
    // waiting instead of running until the 60000 stall limit.
    EXPECT_LT (thread.finishedAt - askedAt, 500.0);
    // An aborted call must not mark the port as gone, so the port can be used again afterwards.
    EXPECT_FALSE (port.hasGone());
}

INSTANTIATE_TEST_SUITE_P (Calls, AlsaMidiOutputPortAbort, ::testing::Values (
    AbortCase { "sendMessageNow", true },
    AbortCase { "waitUntilSent", false }),
    [] (const auto& testCase) { return std::string (testCase.param.what); });

TEST_P (AlsaMidiOutputPortAbort, UnderTheCallersOwnConditionIgnoresTheThreadsExitFlagAndHeedsTheCondition)
{
    std::atomic<bool> callerGivesUp { false };

    CallingThread thread ([&]
    {
        // Within this scope the port heeds only this predicate. The thread's exit flag, raised at
        // once below, must have no effect.
        const SendAbort::Scope onlyWhenTheCallerSays ([&] { return callerGivesUp.load(); });
        return callPort();
    });

    thread.startThread();
    thread.signalThreadShouldExit();
    juce::Thread::sleep (300);
    // After 300 ms the exit flag has been set and the call is still running, which shows the scope
    // overrides the flag.
    ASSERT_EQ (thread.result, -1) << "the thread's exit flag must not end the call";

    const auto askedAt = juce::Time::getMillisecondCounterHiRes();
    callerGivesUp = true;
    ASSERT_TRUE (thread.waitForThreadToExit (5000));

    EXPECT_EQ (thread.result, 0);
    EXPECT_LT (thread.finishedAt - askedAt, 500.0);
    EXPECT_FALSE (port.hasGone());
}
