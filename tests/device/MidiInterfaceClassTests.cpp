/*
 * Drives MidiInterfaceClass through a FakeMidiPortSource and its two selector combo boxes,
 * checking device lists, layout, change broadcasts, open and close events, connection state, reads
 * and sends. Selections are made with choose and looked up with findSelector, both by component
 * name. The tests treat the fake's takeEvents and ChangeCounter's take as returning only what
 * happened since their last call, so each check sees just the step before it and discarding calls
 * reset the count.
 */
#include "DeviceTestHelpers.h"
#include "FakeMidiPortSource.h"

#include <gmock/gmock.h>

using talvion::test::ChangeCounter;
using talvion::test::choose;
using talvion::test::findSelector;

namespace
{
    // Component names by which findSelector finds the combo boxes. They must match the names the
    // interface gives its selectors.
    const juce::String outputSelectorName ("Output Selector");
    const juce::String inputSelectorName ("Input Selector");

    // The list as the user sees it: "text=id" for every item, "---" for a separator.
    juce::StringArray describeItems (juce::ComboBox& box)
    {
        // Walks the selector's root popup menu in order, rendering separators as "---" and other
        // items as text=id.
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.isSeparator ? juce::String ("---") : item.text + "=" + juce::String (item.itemID));
        }

        return items;
    }

    // Searches only the direct children of parent and returns the first label with exactly this
    // text, or nullptr if none matches.
    juce::Label* findLabel (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (label->getText() == text)
                    return label;

        return nullptr;
    }
}

//==============================================================================
struct ListCase
{
    // The same names serve as both output and input devices. disconnectedId is one more than the
    // device count.
    juce::StringArray devices;
    juce::StringArray expectedItems;
    int disconnectedId;
};

class MidiInterfaceLists  : public ::testing::TestWithParam<ListCase> {};

TEST_P (MidiInterfaceLists, ShowDisconnectedFirstThenTheDevicesWithTheirIds)
{
    // Outputs and inputs get identical names, so both selectors must show the same list.
    FakeMidiPortSource ports (GetParam().devices, GetParam().devices);
    MidiInterfaceClass midi (true, true, ports);

    for (const auto& name : { outputSelectorName, inputSelectorName })
    {
        auto* box = findSelector (midi, name);
        ASSERT_NE (box, nullptr) << name;
        EXPECT_EQ (describeItems (*box), GetParam().expectedItems) << name;
        EXPECT_EQ (box->getSelectedId(), GetParam().disconnectedId) << name;
        EXPECT_EQ (box->getText(), "(Disconnected)") << name;
    }

    // A freshly built interface opens nothing, even though its selectors show a choice.
    EXPECT_FALSE (midi.isConnected());
    EXPECT_TRUE (ports.takeEvents().isEmpty());
}

// With devices A and B, (Disconnected) is listed first but takes id 3, after the device ids 1 and
// 2. With no devices there is only (Disconnected)=1, and no separator.
INSTANTIATE_TEST_SUITE_P (DeviceLists, MidiInterfaceLists, ::testing::Values (
    ListCase { { "A", "B" }, { "(Disconnected)=3", "---", "A=1", "B=2" }, 3 },
    ListCase { {}, { "(Disconnected)=1" }, 1 },
    ListCase { { "USB Audio Device" }, { "(Disconnected)=2", "---", "USB Audio Device=1" }, 2 }));

TEST (MidiInterfaceClass, LabelsTheSelectorsAndSitsThemOnePerRow)
{
    FakeMidiPortSource ports ({ "A" }, { "A" });

    // A y of -1 means that direction was not built, so neither its selector nor its label may
    // exist.
    struct LayoutCase { bool useOutput, useInput; int height, outputY, inputY; };

    // With both directions the preferred height is 100 and the selectors sit at y 20 and 70. With
    // one direction the height is 50 and the selector sits at y 20. Each selector is 30 high,
    // leaving 20 above it for the label.
    for (const auto& c : { LayoutCase { true, true, 100, 20, 70 },
                           LayoutCase { true, false, 50, 20, -1 },
                           LayoutCase { false, true, 50, -1, 20 } })
    {
        MidiInterfaceClass midi (c.useOutput, c.useInput, ports);
        EXPECT_EQ (midi.getPreferredHeight(), c.height);
        // 380 wide at the preferred height, so a selector spans the full width, giving bounds of
        // (0, y, 380, 30).
        midi.setBounds (0, 0, 380, midi.getPreferredHeight());

        const std::tuple<juce::String, juce::String, int> selectors[] {
            { outputSelectorName, "Select an output device:", c.outputY },
            { inputSelectorName, "Select an input device:", c.inputY } };

        for (const auto& [name, caption, y] : selectors)
        {
            auto* box = findSelector (midi, name);
            auto* label = findLabel (midi, caption);

            if (y < 0)
            {
                EXPECT_EQ (box, nullptr) << name;
                EXPECT_EQ (label, nullptr) << caption;
                continue;
            }

            ASSERT_NE (box, nullptr) << name;
            ASSERT_NE (label, nullptr) << caption;
            EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, y, 380, 30)) << name;
            EXPECT_TRUE (box->isVisible()) << name;
            // The label ends exactly where its selector begins.
            EXPECT_EQ (label->getBottom(), box->getY()) << caption;
        }
    }
}

TEST (MidiInterfaceClass, AnnouncesEachSelectorsFirstSelectionOnceTheMessageLoopRuns)
{
    FakeMidiPortSource ports ({ "A", "B" }, { "A", "B" });

    for (const auto& [useOutput, useInput] : { std::pair { true, false }, std::pair { false, true } })
    {
        MidiInterfaceClass midi (useOutput, useInput, ports);
        ChangeCounter changes (midi);

        // For a single selector the initial (Disconnected) choice is announced exactly once, yet
        // nothing is opened.
        EXPECT_EQ (changes.take(), 1);
        EXPECT_FALSE (midi.isConnected());
    }

    MidiInterfaceClass both (true, true, ports);
    ChangeCounter changes (both);

    // Two broadcasts made before the first delivery may reach a listener as one.
    EXPECT_GE (changes.take(), 1);
    EXPECT_FALSE (both.isConnected());
    // No open or close reaches the ports before any choice is made.
    EXPECT_TRUE (ports.takeEvents().isEmpty());
}

//==============================================================================
struct SelectionCase
{
    juce::String selectorName;
    bool useOutput, useInput;
    // The events expected after choosing A, then B, then (Disconnected).
    juce::StringArray afterA, afterB, afterDisconnected;
};

class MidiInterfaceSelection  : public ::testing::TestWithParam<SelectionCase> {};

TEST_P (MidiInterfaceSelection, OpensAndClosesTheChosenDeviceAndBroadcastsEachChange)
{
    const auto& c = GetParam();
    FakeMidiPortSource ports ({ "A", "B" }, { "A", "B" });
    MidiInterfaceClass midi (c.useOutput, c.useInput, ports);
    ChangeCounter changes (midi);
    // Discards the broadcast of the initial selection so that each later take counts one choice.
    changes.take();

    // With two devices, ids 1 and 2 are A and B and id 3 is (Disconnected).
    choose (midi, c.selectorName, 1);
    EXPECT_EQ (ports.takeEvents(), c.afterA);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_TRUE (midi.isConnected());

    choose (midi, c.selectorName, 2);
    EXPECT_EQ (ports.takeEvents(), c.afterB);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_TRUE (midi.isConnected());

    choose (midi, c.selectorName, 3);
    EXPECT_EQ (ports.takeEvents(), c.afterDisconnected);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_FALSE (midi.isConnected());

    // Choosing (Disconnected) again, while it is already selected, opens nothing, closes nothing
    // and broadcasts nothing.
    choose (midi, c.selectorName, 3);
    EXPECT_TRUE (ports.takeEvents().isEmpty());
    EXPECT_EQ (changes.take(), 0);
}

// Inputs are stopped before they are closed and started after they are opened. Outputs only open
// and close.
INSTANTIATE_TEST_SUITE_P (BothDirections, MidiInterfaceSelection, ::testing::Values (
    SelectionCase { outputSelectorName, true, false,
                    { "open output 0" },
                    { "close output 0", "open output 1" },
                    { "close output 1" } },
    SelectionCase { inputSelectorName, false, true,
                    { "open input 0", "start input 0" },
                    { "stop input 0", "close input 0", "open input 1", "start input 1" },
                    { "stop input 1", "close input 1" } }));

TEST (MidiInterfaceClass, ADeviceThatFailsToOpenStillBroadcastsAndLeavesItsDirectionClosed)
{
    FakeMidiPortSource ports ({ "A", "B" }, { "A", "B" });
    // Index 1 is device B, which is selector id 2 in both directions.
    ports.makeOutputFail (1);
    ports.makeInputFail (1);
    MidiInterfaceClass midi (true, true, ports);
    ChangeCounter changes (midi);
    changes.take();

    // Both directions are first connected to A, then the setup's events and broadcasts are
    // discarded.
    choose (midi, outputSelectorName, 1);
    choose (midi, inputSelectorName, 1);
    changes.take();
    ports.takeEvents();
    ASSERT_TRUE (midi.isConnected());

    choose (midi, outputSelectorName, 2);
    // A failed open still broadcasts and leaves the output closed, yet the selector keeps showing
    // B.
    EXPECT_EQ (ports.takeEvents(), juce::StringArray ({ "close output 0", "open output 1 failed" }));
    EXPECT_EQ (changes.take(), 1);
    EXPECT_FALSE (midi.isConnected());
    EXPECT_EQ (findSelector (midi, outputSelectorName)->getText(), "B");

    const juce::uint8 message[] = { 0xf0, 0x01, 0xf7 };
    // A negative result means failure, and nothing is recorded as sent.
    EXPECT_LT (midi.sendData (message, (int) sizeof (message)), 0) << "a message that reaches nobody is a failed send";
    EXPECT_TRUE (ports.getSentMessages().empty());

    choose (midi, outputSelectorName, 1);
    choose (midi, inputSelectorName, 2);
    // The output reopens on A while the input fails on B, so the interface is still not connected.
    EXPECT_EQ (ports.takeEvents(), juce::StringArray ({ "open output 0", "stop input 0", "close input 0", "open input 1 failed" }));
    EXPECT_FALSE (midi.isConnected());
    juce::uint8 buffer[4];
    // With no input open, a read returns 0 bytes.
    EXPECT_EQ (midi.readData (buffer, sizeof (buffer)), 0);
}

//==============================================================================
struct ConnectionCase
{
    // connected is the expected result of isConnected after the chosen directions are opened.
    bool useOutput, useInput, openOutput, openInput, connected;
};

class MidiInterfaceConnection  : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P (MidiInterfaceConnection, IsConnectedWhenEveryDirectionItWasBuiltForIsOpen)
{
    const auto& c = GetParam();
    FakeMidiPortSource ports ({ "A" }, { "A" });
    MidiInterfaceClass midi (c.useOutput, c.useInput, ports);

    if (c.openOutput)
        choose (midi, outputSelectorName, 1);

    if (c.openInput)
        choose (midi, inputSelectorName, 1);

    EXPECT_EQ (midi.isConnected(), c.connected);
}

// Connected only when every direction the interface was built for is open. The row built for
// neither direction is never connected.
INSTANTIATE_TEST_SUITE_P (FlagCombinations, MidiInterfaceConnection, ::testing::Values (
    ConnectionCase { true, true, false, false, false },
    ConnectionCase { true, true, true, false, false },
    ConnectionCase { true, true, false, true, false },
    ConnectionCase { true, true, true, true, true },
    ConnectionCase { true, false, false, false, false },
    ConnectionCase { true, false, true, false, true },
    ConnectionCase { false, true, false, false, false },
    ConnectionCase { false, true, false, true, true },
    ConnectionCase { false, false, false, false, false }));

//==============================================================================
TEST (MidiInterfaceClass, SendsAMessageToTheOutputAsOneSysex)
{
    // One output "A" and no inputs, so selector id 1 opens it.
    FakeMidiPortSource ports ({ "A" }, {});
    MidiInterfaceClass midi (true, false, ports);

    std::vector<juce::uint8> message { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x03 };

    for (int i = 0; i < 14; ++i)
        message.push_back ((juce::uint8) (i * 9 % 128));

    message.push_back (0xf7);
    // 8 header bytes, 14 data bytes and F7 make 23.
    ASSERT_EQ (message.size(), 23u);

    // Without an open output the send fails, yet waitUntilSent succeeds because nothing is
    // pending.
    EXPECT_LT (midi.sendData (message.data(), (int) message.size()), 0) << "no output is open";
    EXPECT_TRUE (ports.getSentMessages().empty());
    EXPECT_TRUE (midi.waitUntilSent()) << "nothing to wait for";

    choose (midi, outputSelectorName, 1);
    // A send returns 0 on success.
    EXPECT_EQ (midi.sendData (message.data(), (int) message.size()), 0);
    EXPECT_TRUE (midi.waitUntilSent());

    ASSERT_EQ (ports.getSentMessages().size(), 1u);
    const auto& sent = ports.getSentMessages().front();
    EXPECT_TRUE (sent.isSysEx());
    // The bytes reach the port unchanged, as a single System Exclusive message.
    EXPECT_EQ (std::vector<juce::uint8> (sent.getRawData(), sent.getRawData() + sent.getRawDataSize()), message);

    // A zero length or a null pointer fails without sending anything further.
    EXPECT_LT (midi.sendData (message.data(), 0), 0);
    EXPECT_LT (midi.sendData (nullptr, 23), 0);
    EXPECT_EQ (ports.getSentMessages().size(), 1u);
}
