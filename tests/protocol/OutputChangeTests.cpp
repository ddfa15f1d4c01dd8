#include "TestFirmware.h"
#include "VarnetWire.h"
#include "VirtualTiming.h"
#include "device/DeviceTestHelpers.h"
#include "device/virtual/VirtualVarnetPortSource.h"
#include "protocol/VarnetProtocolClass.h"

#include <gtest/gtest.h>

namespace
{
    // Two Varnets, "A" and "B", whose outputs the user can choose between; the input is A's.
    class TwoVarnets  : public MidiPortSource
    {
    public:
        juce::StringArray getOutputNames() override                 { return { "A", "B" }; }
        juce::StringArray getInputNames() override                  { return { "A" }; }

        std::unique_ptr<MidiOutputPort> openOutput (int index) override
        {
            return (index == 0 ? portsOfA : portsOfB).openOutput (0);
        }

        std::unique_ptr<MidiInputPort> openInput (int, juce::MidiInputCallback& callback) override
        {
            return portsOfA.openInput (0, callback);
        }

        VirtualVarnet a { VirtualVarnet::Behaviour::varnet }, b { VirtualVarnet::Behaviour::varnet };
        VirtualVarnetPortSource portsOfA { a }, portsOfB { b };
    };

    constexpr int outputA = 1, outputB = 2, disconnected = 3;

    struct OutputChangeCase
    {
        const char* name;
        int pauseMs;            // the pause of the run in which the user changes the output
        int newOutputItem;
    };

    class VarnetRunOutputChange  : public ::testing::TestWithParam<OutputChangeCase> {};
}

// A run is tied to the output it started on: once that output is closed or replaced, the run ends
// at once in its error text, even while the device burns, and nothing of it reaches the output
// chosen in its place.
TEST_P (VarnetRunOutputChange, EndsTheRunAtOnceAndSendsNothingToTheNewOutput)
{
    TwoVarnets devices;
    MidiInterfaceClass midi (true, true, devices);
    talvion::test::choose (midi, "Output Selector", outputA);
    talvion::test::choose (midi, "Input Selector", 1);
    ASSERT_TRUE (midi.isConnected());

    WireLog log (true);
    VirtualTiming timing (log);
    TestFirmware firmware (varnetwire::makeImage (600, 300));
    VarnetProtocolClass protocol (&midi, &firmware, timing);
    timing.watch (&protocol);

    // The protocol thread waits inside the chosen pause while the message thread changes the output.
    juce::WaitableEvent pauseReached, outputChanged;
    std::atomic<int> pausesAfterTheChange { -1 };

    timing.onPause = [&] (WireLog::Kind, int milliseconds)
    {
        if (pausesAfterTheChange >= 0)
            ++pausesAfterTheChange;
        else if (milliseconds == GetParam().pauseMs)
        {
            pauseReached.signal();
            outputChanged.wait();
            pausesAfterTheChange = 0;
        }
    };

    protocol.startUpdate();
    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([&] { return pauseReached.wait (0); }, 20000));
    const auto numReceivedByA = devices.a.getReceivedMessages().size();
    talvion::test::choose (midi, "Output Selector", GetParam().newOutputItem);
    outputChanged.signal();

    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([&] { return ! protocol.isThreadRunning(); }, 20000));
    talvion::test::runMessageLoopFor (20);

    EXPECT_EQ (protocol.getMessage(), "Error during update - please try again");
    EXPECT_EQ (protocol.getProgress(), 0.0);
    EXPECT_TRUE (devices.b.getReceivedMessages().empty()) << "nothing of the run went to B";
    EXPECT_EQ (devices.a.getReceivedMessages().size(), numReceivedByA) << "nor to A once it was closed";
    EXPECT_EQ (pausesAfterTheChange.load(), 0) << "the run ended with the pause it was in";
}

INSTANTIATE_TEST_SUITE_P (Phases, VarnetRunOutputChange, ::testing::Values (
    OutputChangeCase { "otherOutputBetweenTheSections", 100, outputB },
    OutputChangeCase { "otherOutputWhileBurning", 800, outputB },
    OutputChangeCase { "disconnectedWhileBurning", 800, disconnected }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
