/*
 * Checks, for both the Varnet protocol and the generic sysex upload, that an update started while
 * the MIDI interface has no open output fails instead of completing. Each case supplies a firmware
 * image and a factory that builds its protocol around the interface, the firmware and a virtual
 * clock. The test runs the protocol thread to its end while pumping the message loop, then checks
 * the progress, the text, that the device received nothing and that the interface is left enabled.
 */
#include "TestFirmware.h"
#include "VarnetWire.h"
#include "VirtualTiming.h"
#include "device/MidiInterfaceClass.h"
#include "device/virtual/VirtualVarnetPortSource.h"
#include "protocol/BasicSysexProtocolClass.h"
#include "protocol/VarnetProtocolClass.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using MakeProtocol = std::function<std::unique_ptr<ProtocolBaseClass> (InterfaceBaseClass*, FirmwareDescriptor*, ProtocolTiming&)>;

    // One row of the suite: name becomes the test's suffix, image is used both as the virtual
    // device's stored image and as the firmware sent, and makeProtocol builds the protocol under
    // test.
    struct NoOutputCase
    {
        const char* name;
        varnetwire::Bytes image;
        MakeProtocol makeProtocol;
    };

    class ProtocolWithoutOutput  : public ::testing::TestWithParam<NoOutputCase> {};
}

// Nothing can reach a device while no output is open: that is a failed update, not a completed one.
TEST_P (ProtocolWithoutOutput, EndsInTheErrorText)
{
    VirtualVarnet device (VirtualVarnet::Behaviour::varnet, 0.0, {},
                          juce::MemoryBlock (GetParam().image.data(), GetParam().image.size()));
    VirtualVarnetPortSource ports (device);
    MidiInterfaceClass midi (true, true, ports);
    // No selector is chosen here, so the interface must start without an output; if it were
    // connected, the test would not cover the missing output at all.
    ASSERT_FALSE (midi.isConnected());

    WireLog log (true);
    VirtualTiming timing (log);
    TestFirmware firmware (GetParam().image);
    auto protocol = GetParam().makeProtocol (&midi, &firmware, timing);

    protocol->startUpdate();
    // The update runs on the protocol's own thread, so the message loop is pumped until that
    // thread has ended, within 20000 ms, and then for 20 ms more so that notifications posted to
    // the message thread are dispatched before the checks.
    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([&] { return ! protocol->isThreadRunning(); }, 20000));
    talvion::test::runMessageLoopFor (20);

    EXPECT_EQ (protocol->getProgress(), 0.0);
    EXPECT_EQ (protocol->getMessage(), "Error during update - please try again");
    EXPECT_TRUE (device.getReceivedMessages().empty());
    EXPECT_TRUE (midi.isEnabled());
}

// The generic upload's image is two complete sysex messages, so a failure there can only come from
// the missing output, not from the file.
INSTANTIATE_TEST_SUITE_P (BothProtocols, ProtocolWithoutOutput, ::testing::Values (
    NoOutputCase { "varnet", varnetwire::makeImage (100, 30),
                   [] (InterfaceBaseClass* interfaceToUse, FirmwareDescriptor* firmwareToSend, ProtocolTiming& timingToUse)
                       -> std::unique_ptr<ProtocolBaseClass>
                   { return std::make_unique<VarnetProtocolClass> (interfaceToUse, firmwareToSend, timingToUse); } },
    NoOutputCase { "genericUpload", { 0xf0, 0x01, 0x02, 0xf7, 0xf0, 0x03, 0xf7 },
                   [] (InterfaceBaseClass* interfaceToUse, FirmwareDescriptor* firmwareToSend, ProtocolTiming& timingToUse)
                       -> std::unique_ptr<ProtocolBaseClass>
                   { return std::make_unique<BasicSysexProtocolClass> (interfaceToUse, firmwareToSend, timingToUse); } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
