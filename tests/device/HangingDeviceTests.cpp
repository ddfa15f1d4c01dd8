/*
 * Tests how MIDI output ports and the MIDI interface behave when a driver call hangs. A guarded
 * port queues sends behind a stuck call and gives up when its caller's thread is asked to exit. A
 * call held past the stall limit turns into lasting failure, and the wrapped port is closed only
 * on the message thread once no call is out. Most tests share a TestOutputPort::Record with their
 * ports to make calls hang, let them go through release, and watch calls, hanging and deletion.
 * Caller runs the blocking call on a thread of its own, so the test's thread keeps running the
 * message loop while the call is stuck.
 */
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
        // Elapsed time on the high-resolution counter, used to check that calls come back before a
        // limit.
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

        // Lies outside the answers the calls here give (1, 0 and negatives), so it marks a call
        // still out.
        static constexpr int unanswered = 1000;
        // Declared before thread, so it is constructed before the thread starts and can write to
        // it.
        std::atomic<int> answer { unanswered };
        FunctionThread thread;
    };
}

//==============================================================================
TEST (GuardedMidiOutputPort, PassesEveryCallThroughInOrderAndAFailureEndsIt)
{
    auto record = std::make_shared<TestOutputPort::Record>();
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record));

    EXPECT_TRUE (guard.sendMessageNow (noteOn));
    EXPECT_TRUE (guard.sendMessageNow (noteOn));
    EXPECT_TRUE (guard.waitUntilSent());
    // Two sends and one wait make three driver calls.
    EXPECT_EQ (record->numCalls.load(), 3);

    // A device that has gone: the caller learns it at the latest from the wait that follows.
    record->answer = false;
    guard.sendMessageNow (noteOn);
    EXPECT_FALSE (guard.waitUntilSent());
    // Calls made up to the failure, so the next check can show that nothing further reached the
    // driver.
    const auto callsMade = record->numCalls.load();
    EXPECT_FALSE (guard.sendMessageNow (noteOn));
    EXPECT_FALSE (guard.waitUntilSent());
    EXPECT_EQ (record->numCalls.load(), callsMade) << "nothing after the failure reached the driver";
    // A failed call does not count as a stall.
    EXPECT_FALSE (guard.isStalled());
}

TEST (GuardedMidiOutputPort, ASendWaitsOnlyOnceTheQueueIsFull)
{
    auto record = std::make_shared<TestOutputPort::Record>();
    record->firstHangingCall = 0;
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record));

    constexpr int messageSize = 100;
    // 98 data bytes plus the sysex start and end bytes make a 100-byte message.
    const auto message = juce::MidiMessage::createSysExMessage (std::vector<juce::uint8> (messageSize - 2, 0x11).data(),
                                                                messageSize - 2);
    std::atomic<int> numReturned { 0 };

    Caller caller ([&]
    {
        guard.sendMessageNow (message);

        // Waits until the first send is in the driver's hands, so every later send lands in the
        // queue.
        while (! record->hanging)
            juce::Thread::sleep (1);

        // Nineteen more sends. numReturned counts those that came back before the queue filled and
        // a send had to wait.
        for (int i = 1; i < 20; ++i)
        {
            if (! guard.sendMessageNow (message))
                return 0;

            ++numReturned;
        }

        return 1;
    });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return record->hanging.load(); }));
    // Gives the caller time to fill the queue and block.
    runMessageLoopFor (100);

    // One message is in the driver's hands; the queue takes what fits behind it.
    EXPECT_EQ (numReturned.load(), GuardedMidiOutputPort::maxQueuedBytes / messageSize);
    EXPECT_FALSE (caller.hasAnswered());

    // 1 << 30 as the first hanging call lets every later call through once the stuck one is
    // released.
    record->firstHangingCall = 1 << 30;
    record->release.signal();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return caller.hasAnswered(); }));
    EXPECT_EQ (caller.getAnswer(), 1);
    EXPECT_TRUE (guard.waitUntilSent());
    EXPECT_EQ (record->numCalls.load(), 21) << "every message, then the wait";
}

TEST (GuardedMidiOutputPort, ACallerAskedToStopGivesUpOnACallThatHangs)
{
    auto record = std::make_shared<TestOutputPort::Record>();
    record->firstHangingCall = 0;
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record));

    // Answers 1 only if both the send and the wait succeed.
    Caller caller ([&] { return guard.sendMessageNow (noteOn) && guard.waitUntilSent() ? 1 : 0; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return record->hanging.load(); }));
    runMessageLoopFor (50);
    EXPECT_FALSE (caller.hasAnswered());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Asking the caller's thread to exit must free it from the hanging call.
    caller.thread.signalThreadShouldExit();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return caller.hasAnswered(); }, 2000));
    EXPECT_EQ (caller.getAnswer(), 0);
    EXPECT_LT (millisecondsSince (start), 1000.0) << "long before the stall limit";
    EXPECT_FALSE (guard.isStalled()) << "the caller left; the device is not to blame";

    // Once the driver comes back, the port serves the next call.
    record->firstHangingCall = 1 << 30;
    record->release.signal();
    EXPECT_TRUE (guard.sendMessageNow (noteOn));
    EXPECT_TRUE (guard.waitUntilSent());
}

TEST (GuardedMidiOutputPort, ACallerAskedToStopStillGetsACallThatComesBackPromptly)
{
    // The Varnet procedure goes on after a close has asked it to stop, once the device is burning.
    auto record = std::make_shared<TestOutputPort::Record>();
    record->firstHangingCall = 0;
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record));

    Caller caller ([&]
    {
        // The exit request comes before the call. A call the driver answers within about 30 ms is
        // still taken and succeeds.
        juce::Thread::getCurrentThread()->signalThreadShouldExit();
        return guard.sendMessageNow (noteOn) && guard.waitUntilSent() ? 1 : 0;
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
    // The stall limit, so the wait gives up after about 100 ms.
    GuardedMidiOutputPort guard (std::make_unique<TestOutputPort> (record), stallLimitMs);

    auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (guard.sendMessageNow (noteOn)) << "queued";
    EXPECT_TRUE (guard.sendMessageNow (noteOn)) << "queued behind the call that hangs";
    EXPECT_FALSE (guard.waitUntilSent());
    // One millisecond of slack for the timer's resolution.
    EXPECT_GE (millisecondsSince (start), stallLimitMs - 1.0);
    EXPECT_TRUE (guard.isStalled());

    start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (guard.sendMessageNow (noteOn));
    EXPECT_FALSE (guard.waitUntilSent());
    EXPECT_LT (millisecondsSince (start), (double) stallLimitMs) << "no second wait for the limit";

    // A driver that comes back late does not make the port trustworthy again.
    record->release.signal();
    // Waits until the released call has returned and lets it settle, so the checks below see the
    // port after the driver is back.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! record->hanging; }));
    runMessageLoopFor (20);
    EXPECT_FALSE (guard.sendMessageNow (noteOn));
    EXPECT_EQ (record->numCalls.load(), 1) << "nothing queued behind the stall reached the driver";
}

//==============================================================================
// Where the last reference to a guard goes: on the message thread, or on the protocol thread
// when a send there held the port while the user chose another.
struct ClosingCase
{
    // Used as the instance's name.
    const char* name;
    // Whether the guard is dropped on the test's thread, which runs the message loop, or on a
    // thread of its own.
    bool droppedOnMessageThread;
    // Whether a send is hanging in the driver when the guard goes.
    bool callOutWhenDropped;
    // Whether the driver's close hangs as well.
    bool closeHangs;
};

class GuardedMidiOutputPortClosing  : public ::testing::TestWithParam<ClosingCase> {};

TEST_P (GuardedMidiOutputPortClosing, ClosesThePortOnTheMessageThreadAndNeverWhileACallIsOut)
{
    auto record = std::make_shared<TestOutputPort::Record>();
    auto guard = std::make_unique<GuardedMidiOutputPort> (std::make_unique<TestOutputPort> (record));
    // Taken before the guard goes, so the port's open state can still be read after the guard is
    // deleted.
    const auto portOpen = guard->isWrappedPortOpen();
    record->closeHangs = GetParam().closeHangs;

    if (GetParam().callOutWhenDropped)
    {
        record->firstHangingCall = 0;
        EXPECT_TRUE (guard->sendMessageNow (noteOn));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return record->hanging.load(); }));
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::WaitableEvent dropped;
    std::thread otherThread;

    if (GetParam().droppedOnMessageThread)
    {
        guard = nullptr;
        dropped.signal();
    }
    else
    {
        // Drops the guard off the message thread; the lambda captures guard by reference.
        otherThread = std::thread ([&] { guard = nullptr; dropped.signal(); });
    }

    EXPECT_TRUE (dropped.wait (1000)) << "the guard never waits for its driver";
    EXPECT_LT (millisecondsSince (start), 200.0);

    if (GetParam().callOutWhenDropped)
    {
        runMessageLoopFor (100);
        EXPECT_FALSE (record->deleted.wait (0)) << "a port with a call out is closed on no thread";
        EXPECT_TRUE (portOpen->load());
    }

    // Lets the hanging call return, so the guard can close the port.
    record->release.signal();

    // Only the cases that dropped the guard on another thread have one to join.
    if (otherThread.joinable())
        otherThread.join();

    // The close happens while the message loop runs, and on the message thread, as checked next.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return record->deleted.wait (0); }));
    EXPECT_TRUE (record->closedOnMessageThread.load());
    EXPECT_FALSE (portOpen->load());
}

// Five cases: idle or with a call out, dropped on the message thread or another, and one whose
// driver also hangs in close.
INSTANTIATE_TEST_SUITE_P (WhereTheLastReferenceGoes, GuardedMidiOutputPortClosing, ::testing::Values (
    ClosingCase { "idleOnTheMessageThread", true, false, false },
    ClosingCase { "idleOnAnotherThread", false, false, false },
    ClosingCase { "idleOnAnotherThreadWithADriverThatHangsInClose", false, false, true },
    ClosingCase { "callOutOnTheMessageThread", true, true, false },
    ClosingCase { "callOutOnAnotherThread", false, true, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class MidiInterfaceHangingSend  : public ::testing::TestWithParam<bool> {};

TEST_P (MidiInterfaceHangingSend, ADeviceSwapNeverWaitsForASendInProgress)
{
    // Runs twice, once for each port kind the suite's instance name gives, bare and guarded, with
    // the flag passed to TestOutputPorts.
    TestOutputPorts ports (GetParam());
    ports.records[0]->firstHangingCall = 0;
    MidiInterfaceClass midi (true, false, *ports.source);
    // Selector item 1 uses records[0], called A, and item 2 uses records[1], called B.
    choose (midi, "Output Selector", 1);

    const auto message = statusQuery();
    Caller caller ([&] { return midi.sendData (message.data(), (int) message.size()); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.records[0]->hanging.load(); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    choose (midi, "Output Selector", 2);
    // The swap to B comes back promptly although A's send is still stuck.
    EXPECT_LT (millisecondsSince (start), 200.0);
    EXPECT_TRUE (midi.isConnected());
    EXPECT_FALSE (ports.records[0]->deleted.wait (0)) << "A is still in use";

    ports.records[0]->release.signal();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return caller.hasAnswered(); }));
    EXPECT_EQ (caller.getAnswer(), 0) << "A took the message";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ports.records[0]->deleted.wait (0); })) << "A is closed once its send is over";

    // Only with the parameter true is the close checked to happen on the message thread.
    if (GetParam())
    {
        EXPECT_TRUE (ports.records[0]->closedOnMessageThread.load());
    }

    EXPECT_EQ (midi.sendData (message.data(), (int) message.size()), 0);
    EXPECT_TRUE (midi.waitUntilSent());
    EXPECT_EQ (ports.records[1]->numCalls.load(), 2) << "the next message, and the wait for it, go to B";
}

INSTANTIATE_TEST_SUITE_P (BareAndGuardedPorts, MidiInterfaceHangingSend, ::testing::Bool());

TEST (MidiInterfaceClass, ASendThatHangsEndsWhenItsThreadIsStoppedAndTheInterfaceGoesAtOnce)
{
    TestOutputPorts ports (true);
    ports.records[0]->firstHangingCall = 0;
    auto midi = std::make_unique<MidiInterfaceClass> (true, false, *ports.source);
    choose (*midi, "Output Selector", 1);

    const auto message = statusQuery();
    // Gives 0 only when both the send and the wait succeed, otherwise -1.
    Caller caller ([&] { return midi->sendData (message.data(), (int) message.size()) == 0 && midi->waitUntilSent() ? 0 : -1; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.records[0]->hanging.load(); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    caller.thread.signalThreadShouldExit();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return caller.hasAnswered(); }, 2000));
    EXPECT_LT (caller.getAnswer(), 0) << "a send cut short is a failed send";
    EXPECT_LT (millisecondsSince (start), 1000.0) << "long before the stall limit";
    // The caller's thread must be gone before the interface is destroyed, since its lambda uses
    // midi.
    ASSERT_TRUE (caller.thread.waitForThreadToExit (2000));

    const auto destructionStart = juce::Time::getMillisecondCounterHiRes();
    midi = nullptr;
    // Destroying the interface must not wait for A's hanging driver.
    EXPECT_LT (millisecondsSince (destructionStart), 200.0);
    runMessageLoopFor (50);
    // A stays unclosed while its call is still out.
    EXPECT_FALSE (ports.records[0]->deleted.wait (0));

    ports.records[0]->release.signal();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ports.records[0]->deleted.wait (0); }));
    EXPECT_TRUE (ports.records[0]->closedOnMessageThread.load());
}

TEST (GuardedMidiPortSource, ADeviceWhosePortIsStuckOpensAsAPortThatFailsAtOnceUntilThePortIsClosed)
{
    TestOutputPorts ports (true);
    auto& a = *ports.records[0];
    a.firstHangingCall = 0;
    MidiInterfaceClass midi (true, false, *ports.source);
    choose (midi, "Output Selector", 1);

    const auto message = statusQuery();
    EXPECT_EQ (midi.sendData (message.data(), (int) message.size()), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return a.hanging.load(); }));

    // The user gives up on A, tries B, and comes back to A while A's driver is still stuck.
    choose (midi, "Output Selector", 2);
    choose (midi, "Output Selector", 1);
    ASSERT_TRUE (midi.isConnected());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The reopened A refuses at once rather than queuing behind the stuck call.
    EXPECT_LT (midi.sendData (message.data(), (int) message.size()), 0);
    EXPECT_FALSE (midi.waitUntilSent());
    EXPECT_LT (millisecondsSince (start), 1000.0) << "at once, long before the stall limit";
    EXPECT_EQ (a.numCalls.load(), 1) << "the stuck driver was not used again";

    // Once the stuck call is back and its port closed, A opens as usual.
    a.firstHangingCall = 1 << 30;
    a.release.signal();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return a.deleted.wait (0); }));
    choose (midi, "Output Selector", 2);
    choose (midi, "Output Selector", 1);
    EXPECT_EQ (midi.sendData (message.data(), (int) message.size()), 0);
    EXPECT_TRUE (midi.waitUntilSent());
    // The stuck send, then the new send and its wait.
    EXPECT_EQ (a.numCalls.load(), 3);
}

//==============================================================================
TEST (MidiInterfaceClass, AWaitForDataWakesWhenTheInputThreadStoresBytes)
{
    VirtualVarnetRig rig (VirtualVarnet::Behaviour::silent);
    const auto reply = statusReply();

    // Sends the reply from another thread after 100 ms, so waitForData() has to be woken by its
    // arrival rather than by its timeout.
    std::thread device ([&]
    {
        juce::Thread::sleep (100);
        rig.device.sendToHost (juce::MidiMessage (reply.data(), (int) reply.size()));
    });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (rig.midi.waitForData (10000));
    EXPECT_LT (millisecondsSince (start), 5000.0) << "woken by the bytes, long before the time was up";
    device.join();

    // What is read after the wake matches the reply byte for byte.
    EXPECT_EQ (readUntilQuiet (rig.midi), reply);
}

TEST (VirtualVarnet, AStuckDeviceTakesSomeMessagesThenHangsUntilItIsDestroyed)
{
    auto device = std::make_unique<VirtualVarnet> (VirtualVarnet::Behaviour::stuck);
    VirtualVarnetOutputPort port (*device);
    const auto message = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    // Each of the first messagesBeforeStuck sends is taken.
    for (int i = 0; i < VirtualVarnet::messagesBeforeStuck; ++i)
        ASSERT_TRUE (port.sendMessageNow (message)) << i;

    std::atomic<int> answer { -1 };
    // The next send runs on its own thread because it is expected to hang.
    std::thread sender ([&] { answer = port.sendMessageNow (message) ? 1 : 0; });

    // 300 ms without an answer shows the send is stuck.
    EXPECT_FALSE (runMessageLoopUntil ([&] { return answer >= 0; }, 300)) << "the device has stopped taking messages";
    EXPECT_EQ (device->getReceivedMessages().size(), (size_t) VirtualVarnet::messagesBeforeStuck);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Destroying the device must let the hanging send go within 2.5 s.
    device = nullptr;
    EXPECT_LT (millisecondsSince (start), 2500.0);
    sender.join();
    EXPECT_EQ (answer.load(), 0) << "the hanging send is let go, not taken";
}
