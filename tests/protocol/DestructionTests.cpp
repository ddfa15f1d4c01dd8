#include "RecordingInterface.h"
#include "TestFirmware.h"
#include "VarnetWire.h"
#include "device/DefaultMidiPortSource.h"
#include "device/MidiInterfaceClass.h"
#include "protocol/VarnetProtocolClass.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include "FakeRawMidiDevice.h"
 #include "device/alsa/AlsaMidiOutputPort.h"
#endif

#include <atomic>
#include <cstdlib>

namespace
{
    // Real pauses, except that the burn phase's sleeps are skipped when asked.
    class StatusOnlyTiming  : public ProtocolTiming
    {
    public:
        void sleep (int milliseconds) override
        {
            if (! skipSleeps)
                ProtocolTiming::sleep (milliseconds);
        }

        bool skipSleeps = false;
    };

    // After UploadEnd the run ignores the abort flag, but JUCE ends a thread by force by aborting
    // the whole program on Linux; destroying the protocol must end the run within its 2000 ms.
    void destroyWhenSent (juce::uint8 code, bool skipSleeps)
    {
        WireLog log (false);
        RecordingInterface device (log);
        TestFirmware firmware (varnetwire::makeImage (100, 30));
        StatusOnlyTiming timing;
        timing.skipSleeps = skipSleeps;
        std::atomic<bool> reached { false };
        device.onSend = [&] (const varnetwire::Bytes& message)
        {
            if (message == varnetwire::command (code))
                reached = true;
        };

        auto protocol = std::make_unique<VarnetProtocolClass> (&device, &firmware, timing);
        protocol->startUpdate();
        ASSERT_TRUE (talvion::test::runMessageLoopUntil ([&] { return reached.load(); }, 10000));
        juce::Thread::sleep (300);

        const auto start = juce::Time::getMillisecondCounter();
        protocol.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1500u) << "the thread ended on its own";

        const auto sentBefore = log.getSentMessages().size();
        talvion::test::runMessageLoopFor (200);
        EXPECT_EQ (log.getSentMessages().size(), sentBefore) << "nothing is sent after the destruction";
        EXPECT_EQ (varnetwire::count (log.getEvents(), "Confirm"), 0);
    }
}

TEST (VarnetDestruction, DuringTheBurnPhaseEndsTheRunWithoutKillingIt)
{
    destroyWhenSent (0x04, false);
}

TEST (VarnetDestruction, DuringTheStatusQueryOfASilentDeviceEndsTheRunWithoutKillingIt)
{
    destroyWhenSent (0x05, true);
}

#if JUCE_LINUX
TEST (VarnetDestruction, WhileASendAfterTheUploadEndWaitsForAStalledDeviceEndsTheRun)
{
    // The raw MIDI output would wait its 3 s stall limit for a device that stopped taking bytes
    // during the burn; a window's close does not end that wait, the protocol's destruction must.
    WireLog log (false);
    RecordingInterface device (log);
    TestFirmware firmware (varnetwire::makeImage (100, 30));
    FakeRawMidiDevice fake (32, 8);
    device.sendThrough (std::make_unique<AlsaMidiOutputPort> (fake.open()));
    std::atomic<bool> reached { false };
    device.onSend = [&] (const varnetwire::Bytes& message)
    {
        if (message == varnetwire::command (0x04))
        {
            fake.setBytesPerCall (0);
            reached = true;
        }
    };

    auto protocol = std::make_unique<VarnetProtocolClass> (&device, &firmware);
    protocol->startUpdate();
    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([&] { return reached.load(); }, 10000));
    juce::Thread::sleep (300);

    protocol->signalThreadShouldExit();
    EXPECT_FALSE (protocol->waitForThreadToExit (500)) << "a close does not cut the send short";

    const auto start = juce::Time::getMillisecondCounter();
    protocol.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1500u) << "the thread ended on its own";
    EXPECT_EQ (varnetwire::count (log.getEvents(), "StatusQuery"), 0);

    device.sendThrough (nullptr);
}
#endif

TEST (VarnetDestruction, WhileASendHangsInTheDriverEndsTheRunAndLeavesTheDriverBehind)
{
    // Talvion's own ports, the virtual device among them stuck after some data messages.
    ::setenv ("TALVION_VIRTUAL_DEVICE", "stuck", 1);
    auto ports = std::make_unique<DefaultMidiPortSource>();
    ::unsetenv ("TALVION_VIRTUAL_DEVICE");
    auto* device = ports->getVirtualDevice();
    ASSERT_NE (device, nullptr);

    auto midi = std::make_unique<MidiInterfaceClass> (true, true, *ports);

    for (auto* child : midi->getChildren())
        if (auto* selector = dynamic_cast<juce::ComboBox*> (child))
            selector->setSelectedId (selector->getNumItems() - 1, juce::sendNotificationSync);

    ASSERT_TRUE (midi->isConnected());

    TestFirmware firmware (varnetwire::makeImage (3000, 30));
    auto protocol = std::make_unique<VarnetProtocolClass> (midi.get(), &firmware);
    protocol->startUpdate();
    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([&]
                 { return device->getReceivedMessages().size() == (size_t) VirtualVarnet::messagesBeforeStuck; }, 10000));
    talvion::test::runMessageLoopFor (200);
    ASSERT_TRUE (protocol->isThreadRunning()) << "the run waits for its send";

    auto start = juce::Time::getMillisecondCounter();
    protocol = nullptr;
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u) << "the thread ended on its own";

    start = juce::Time::getMillisecondCounter();
    midi = nullptr;
    ports = nullptr;
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u) << "nothing waits for the driver";

    // The device let go of the send as it went; the guard then closes the port on this thread.
    talvion::test::runMessageLoopFor (500);
}
