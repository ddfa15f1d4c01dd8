#include "TestOutputPort.h"
#include "VirtualVarnetRig.h"
#include "device/virtual/VirtualVarnetOutputPort.h"
#include "protocol/FunctionThread.h"

#include <gmock/gmock.h>

#include <functional>
#include <thread>

using namespace talvion::test;

namespace
{
    const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    double millisecondsSince (double start)
    {
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    /** Makes one call on a juce::Thread of its own, as the protocol thread does, and keeps its answer. */
    class Caller
    {
    public:
        explicit Caller (std::function<int()> callToMake)
            : thread ([this, callToMake] (FunctionThread&) { answer = callToMake(); })
        {
            thread.startThread();
        }

        bool hasAnswered() const        { return answer != unanswered; }
        int getAnswer() const           { return answer; }

        static constexpr int unanswered = 1000;
        std::atomic<int> answer { unanswered };
        FunctionThread thread;
    };
}

//==============================================================================
TEST (GuardedMidiOutputPort, PassesEveryCallAndItsAnswerThrough)
{
    auto record = std::make_shared<TestOutputPort::Record>();
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record));

    EXPECT_TRUE (guard.sendMessageNow (noteOn));
    EXPECT_TRUE (guard.waitUntilSent());

    record->answer = false;
    EXPECT_FALSE (guard.sendMessageNow (noteOn)) << "a device that has gone";
    EXPECT_FALSE (guard.waitUntilSent());

    EXPECT_EQ (record->numCalls.load(), 4);
    EXPECT_FALSE (guard.isStalled());
}

TEST (GuardedMidiOutputPort, ACallerAskedToStopGivesUpOnACallThatHangs)
{
    auto record = std::make_shared<TestOutputPort::Record>();
    record->firstHangingCall = 0;
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record));

    Caller caller ([&] { return guard.sendMessageNow (noteOn) ? 1 : 0; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return record->hanging.load(); }));
    runMessageLoopFor (50);
    EXPECT_FALSE (caller.hasAnswered());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    caller.thread.signalThreadShouldExit();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return caller.hasAnswered(); }, 2000));
    EXPECT_EQ (caller.getAnswer(), 0);
    EXPECT_LT (millisecondsSince (start), 1000.0) << "long before the stall limit";
    EXPECT_FALSE (guard.isStalled()) << "the caller left; the device is not to blame";

    // Once the driver comes back, the port serves the next call.
    record->firstHangingCall = 1 << 30;
    record->release.signal();
    EXPECT_TRUE (guard.sendMessageNow (noteOn));
    EXPECT_EQ (record->numCalls.load(), 2);
}

TEST (GuardedMidiOutputPort, ACallerAskedToStopStillGetsACallThatComesBackPromptly)
{
    // The Varnet procedure goes on after a close has asked it to stop, once the device is burning.
    auto record = std::make_shared<TestOutputPort::Record>();
    record->firstHangingCall = 0;
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record));

    Caller caller ([&]
    {
        juce::Thread::getCurrentThread()->signalThreadShouldExit();
        return guard.sendMessageNow (noteOn) ? 1 : 0;
    });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return record->hanging.load(); }));
    juce::Thread::sleep (30);
    record->release.signal();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return caller.hasAnswered(); }, 2000));
    EXPECT_EQ (caller.getAnswer(), 1);
}

TEST (GuardedMidiOutputPort, AStalledPortFailsEveryLaterCallAtOnce)
{
    constexpr int stallLimitMs = 100;
    auto record = std::make_shared<TestOutputPort::Record>();
    record->firstHangingCall = 0;
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record), stallLimitMs);

    auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (guard.sendMessageNow (noteOn));
    EXPECT_GE (millisecondsSince (start), stallLimitMs - 1.0);
    EXPECT_TRUE (guard.isStalled());

    start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (guard.sendMessageNow (noteOn));
    EXPECT_FALSE (guard.waitUntilSent());
    EXPECT_LT (millisecondsSince (start), (double) stallLimitMs) << "no second wait for the limit";

    // A driver that comes back late does not make the port trustworthy again.
    record->release.signal();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! record->hanging; }));
    EXPECT_FALSE (guard.sendMessageNow (noteOn));
    EXPECT_EQ (record->numCalls.load(), 1) << "nothing after the stall reached the driver";
}

TEST (GuardedMidiOutputPort, DeletingItNeverWaitsForACallThatHangs)
{
    auto record = std::make_shared<TestOutputPort::Record>();
    record->firstHangingCall = 0;
    auto guard = std::make_unique<GuardedMidiOutputPort> (std::make_unique<TestOutputPort> (record));

    {
        Caller caller ([&] { return guard->sendMessageNow (noteOn) ? 1 : 0; });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return record->hanging.load(); }));
        caller.thread.signalThreadShouldExit();
        ASSERT_TRUE (caller.thread.waitForThreadToExit (2000));
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    guard = nullptr;
    EXPECT_LT (millisecondsSince (start), 200.0);
    EXPECT_FALSE (record->deleted.wait (0)) << "the driver is still inside the port";

    record->release.signal();
    EXPECT_TRUE (record->deleted.wait (5000)) << "the guard's thread frees the port once its call is back";
}

TEST (GuardedMidiOutputPort, DeletingAnIdleGuardClosesThePortAtOnce)
{
    auto record = std::make_shared<TestOutputPort::Record>();
    auto guard = std::make_unique<GuardedMidiOutputPort> (std::make_unique<TestOutputPort> (record));
    EXPECT_TRUE (guard->sendMessageNow (noteOn));

    guard = nullptr;
    EXPECT_TRUE (record->deleted.wait (0));
}

//==============================================================================
class MidiInterfaceHangingSend  : public ::testing::TestWithParam<bool> {};

TEST_P (MidiInterfaceHangingSend, ADeviceSwapNeverWaitsForASendInProgress)
{
    TestOutputPortSource ports (GetParam());
    ports.records[0]->firstHangingCall = 0;
    MidiInterfaceClass midi (true, false, ports);
    choose (midi, "Output Selector", 1);

    const auto message = statusQuery();
    Caller caller ([&] { return midi.sendData (message.data(), (int) message.size()); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.records[0]->hanging.load(); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    choose (midi, "Output Selector", 2);
    EXPECT_LT (millisecondsSince (start), 200.0);
    EXPECT_TRUE (midi.isConnected());
    EXPECT_FALSE (ports.records[0]->deleted.wait (0)) << "A is still in use";

    ports.records[0]->release.signal();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return caller.hasAnswered(); }));
    EXPECT_EQ (caller.getAnswer(), 0) << "A took the message";
    EXPECT_TRUE (ports.records[0]->deleted.wait (5000)) << "A is closed once its send is over";

    EXPECT_EQ (midi.sendData (message.data(), (int) message.size()), 0);
    EXPECT_EQ (ports.records[1]->numCalls.load(), 1) << "the next message goes to B";
}

INSTANTIATE_TEST_SUITE_P (BareAndGuardedPorts, MidiInterfaceHangingSend, ::testing::Bool());

TEST (MidiInterfaceClass, ASendThatHangsEndsWhenItsThreadIsStoppedAndTheInterfaceGoesAtOnce)
{
    TestOutputPortSource ports (true);
    ports.records[0]->firstHangingCall = 0;
    auto midi = std::make_unique<MidiInterfaceClass> (true, false, ports);
    choose (*midi, "Output Selector", 1);

    const auto message = statusQuery();
    Caller caller ([&] { return midi->sendData (message.data(), (int) message.size()); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.records[0]->hanging.load(); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    caller.thread.signalThreadShouldExit();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return caller.hasAnswered(); }, 2000));
    EXPECT_LT (caller.getAnswer(), 0) << "a send cut short is a failed send";
    EXPECT_LT (millisecondsSince (start), 1000.0) << "long before the stall limit";
    ASSERT_TRUE (caller.thread.waitForThreadToExit (2000));

    const auto destructionStart = juce::Time::getMillisecondCounterHiRes();
    midi = nullptr;
    EXPECT_LT (millisecondsSince (destructionStart), 200.0);
    EXPECT_FALSE (ports.records[0]->deleted.wait (0));

    ports.records[0]->release.signal();
    EXPECT_TRUE (ports.records[0]->deleted.wait (5000));
}

//==============================================================================
TEST (MidiInterfaceClass, AWaitForDataWakesWhenTheInputThreadStoresBytes)
{
    VirtualVarnetRig rig (VirtualVarnet::Behaviour::silent);
    const auto reply = statusReply();

    std::thread device ([&]
    {
        juce::Thread::sleep (100);
        rig.device.sendToHost (juce::MidiMessage (reply.data(), (int) reply.size()));
    });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (rig.midi.waitForData (10000));
    EXPECT_LT (millisecondsSince (start), 5000.0) << "woken by the bytes, long before the time was up";
    device.join();

    EXPECT_EQ (readUntilQuiet (rig.midi), reply);
}

TEST (VirtualVarnet, AStuckDeviceTakesSomeMessagesThenHangsUntilItIsDestroyed)
{
    auto device = std::make_unique<VirtualVarnet> (VirtualVarnet::Behaviour::stuck);
    VirtualVarnetOutputPort port (*device);
    const auto message = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    for (int i = 0; i < VirtualVarnet::messagesBeforeStuck; ++i)
        ASSERT_TRUE (port.sendMessageNow (message)) << i;

    std::atomic<int> answer { -1 };
    std::thread sender ([&] { answer = port.sendMessageNow (message) ? 1 : 0; });

    EXPECT_FALSE (runMessageLoopUntil ([&] { return answer >= 0; }, 300)) << "the device has stopped taking messages";
    EXPECT_EQ (device->getReceivedMessages().size(), (size_t) VirtualVarnet::messagesBeforeStuck);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    device = nullptr;
    EXPECT_LT (millisecondsSince (start), 2500.0);
    sender.join();
    EXPECT_EQ (answer.load(), 0) << "the hanging send is let go, not taken";
}
