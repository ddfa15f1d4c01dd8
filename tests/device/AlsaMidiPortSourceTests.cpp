/*
 * Tests how AlsaMidiPortSource names the raw MIDI subdevices it lists, and how it forms a port's
 * hardware id and its opening name. makeNames is fed hand-built Port values, and the result is
 * compared in order with the expected names. Each port is named by its subdevice name, else its
 * trimmed device name, else its card name, else its hardware id. Ports whose chosen names collide
 * get the hardware id added in brackets. A last test checks that out-of-range indices open
 * nothing.
 */
#include "device/alsa/AlsaMidiPortSource.h"

#include <gmock/gmock.h>

namespace
{
    using Port = AlsaMidiPortSource::Port;

    // One naming case: a label that also names the test, the ports in list order, and the names
    // expected in the same order.
    struct NamingCase
    {
        const char* what;
        std::vector<Port> ports;
        std::vector<juce::String> expected;
    };

    // Lets gtest print a failing case by its label instead of as raw bytes.
    std::ostream& operator<< (std::ostream& stream, const NamingCase& c)   { return stream << c.what; }

    // Builds numDevices devices of two subdevices each, all with the same names. Every port then
    // collides with the others, so each one needs its hardware id. For example, (0, 2) gives
    // hw:0,0,0, hw:0,0,1, hw:0,1,0 and hw:0,1,1.
    std::vector<Port> virtualRawMidiCard (int card, int numDevices)
    {
        std::vector<Port> ports;

        for (int device = 0; device < numDevices; ++device)
            for (int subdevice = 0; subdevice < 2; ++subdevice)
                ports.push_back ({ card, device, subdevice, "VirMIDI", "Virtual Raw MIDI", "", "VirMIDI" });

        return ports;
    }

    // The fields run card, device, subdevice, card name, device name, subdevice name, then the
    // card's id. This port has a name at each level, so its subdevice name is used.
    const Port varnet { 1, 0, 0, "USB Audio Device", "USB Audio Device MIDI", "USB Audio Device MIDI 1", "Device" };
}

class AlsaMidiPortSourceNames  : public ::testing::TestWithParam<NamingCase> {};

TEST_P (AlsaMidiPortSourceNames, NamesEveryPortSoThatEachCanBeToldApart)
{
    const auto names = AlsaMidiPortSource::makeNames (GetParam().ports);

    // Copies the names into a std::vector so that gtest can compare them with the expected list,
    // including order and count.
    EXPECT_EQ (std::vector<juce::String> (names.begin(), names.end()), GetParam().expected);
}

// The cases show that a name of only spaces counts as none. They also show that the hardware id is
// added only to ports whose names collide, even when those ports are not next to each other in the
// list.
INSTANTIATE_TEST_SUITE_P (Ports, AlsaMidiPortSourceNames, ::testing::Values (
    NamingCase { "a USB MIDI device by its subdevice name",
                 { varnet },
                 { "USB Audio Device MIDI 1" } },
    NamingCase { "the device name where the subdevice has none, trimmed",
                 { { 0, 0, 0, "Card", " UART MIDI ", "", "Card" } },
                 { "UART MIDI" } },
    NamingCase { "the card name where neither has one",
                 { { 2, 1, 0, "Mystery Card", "", " ", "Mystery" } },
                 { "Mystery Card" } },
    NamingCase { "the hardware id where nothing has a name",
                 { { 3, 2, 1, "", "", "", "" } },
                 { "hw:3,2,1" } },
    NamingCase { "ports that share a name get their hardware id",
                 virtualRawMidiCard (0, 2),
                 { "Virtual Raw MIDI (hw:0,0,0)", "Virtual Raw MIDI (hw:0,0,1)",
                   "Virtual Raw MIDI (hw:0,1,0)", "Virtual Raw MIDI (hw:0,1,1)" } },
    NamingCase { "two identical devices are told apart, a third keeps its plain name",
                 { varnet, { 0, 0, 0, "Other", "Other MIDI", "", "Other" },
                   { 2, 0, 0, "USB Audio Device", "USB Audio Device MIDI", "USB Audio Device MIDI 1", "Device_1" } },
                 { "USB Audio Device MIDI 1 (hw:1,0,0)", "Other MIDI", "USB Audio Device MIDI 1 (hw:2,0,0)" } },
    NamingCase { "no ports, no names", {}, {} }),
    [] (const auto& testCase) { return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString(); });

// Sixteen devices of two subdevices give 32 ports with the same names. Removing duplicates must
// leave all 32, so each hardware id suffix is distinct.
TEST (AlsaMidiPortSource, EveryNameOfAManyPortCardIsDifferent)
{
    const auto names = AlsaMidiPortSource::makeNames (virtualRawMidiCard (1, 16));
    auto unique = names;
    unique.removeDuplicates (false);

    EXPECT_EQ (names.size(), 32);
    EXPECT_EQ (unique.size(), names.size());
}

TEST (AlsaMidiPortSource, HardwareIdNamesTheSubdeviceByTheCardsNumber)
{
    // The hardware id uses the card's number, not its id: card 1 gives hw:1,0,0 even though the
    // card's id is "Device".
    EXPECT_EQ (varnet.getHardwareId(), "hw:1,0,0");
    EXPECT_EQ ((Port { 12, 3, 15, "", "", "", "VirMIDI" }.getHardwareId()), "hw:12,3,15");
}

TEST (AlsaMidiPortSource, APortIsOpenedByItsCardsIdSoThatAnotherCardWithItsNumberIsNotOpened)
{
    // The opening name puts the card's id where the number would go. If cards are renumbered, a
    // different card that now has this number is not opened.
    EXPECT_EQ (varnet.getOpeningName(), "hw:Device,0,0");
    EXPECT_EQ ((Port { 12, 3, 15, "", "", "", "VirMIDI_1" }.getOpeningName()), "hw:VirMIDI_1,3,15");

    // Without an id, the number is all there is.
    EXPECT_EQ ((Port { 3, 2, 1, "", "", "", "" }.getOpeningName()), "hw:3,2,1");
}

TEST (AlsaMidiPortSource, OpensNothingOutsideItsLists)
{
    struct Callback  : public juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    } callback;

    AlsaMidiPortSource ports;
    const auto numOutputs = ports.getOutputNames().size();
    const auto numInputs = ports.getInputNames().size();

    // The indices are one below the list, the first index past its end, and one well past it.
    // openOutput must return nullptr for each of them.
    for (const auto index : { -1, numOutputs, numOutputs + 5 })
        EXPECT_EQ (ports.openOutput (index), nullptr) << index;

    for (const auto index : { -1, numInputs, numInputs + 5 })
        EXPECT_EQ (ports.openInput (index, callback), nullptr) << index;
}
