#pragma once

#include "device/MidiPortSource.h"

#include <vector>

//==============================================================================
/**
    The raw MIDI ports of every ALSA sound card: each subdevice of each device, as an output and
    as an input where it has that direction. Sending through them keeps to the pace of the
    device (see AlsaMidiOutputPort).

    Each listing keeps the ports it found, so that an index opens the port that was listed at that
    position even when cards have come or gone since. A port is opened by its card's id, not its
    card's number: after an unplug another card can take the number, and the list entry must not
    open that card.
*/
class AlsaMidiPortSource  : public MidiPortSource
{
public:
    AlsaMidiPortSource();
    ~AlsaMidiPortSource() override;

    //==============================================================================
    juce::StringArray getOutputNames() override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;

    //==============================================================================
    /** One subdevice of a card's raw MIDI device, in one direction, as ALSA describes it. */
    struct Port
    {
        int card = 0, device = 0, subdevice = 0;
        juce::String cardName, deviceName, subdeviceName;

        /** The card's id ("Device", "VirMIDI"), which stays with the card while it is plugged in;
            empty when ALSA gave none. */
        juce::String cardId;

        /** "hw:CARD,DEVICE,SUBDEVICE" with the card's number, as amidi -l shows it. */
        juce::String getHardwareId() const;

        /** The name that opens it: "hw:ID,DEVICE,SUBDEVICE" with the card's id, or its number when
            it has no id. */
        juce::String getOpeningName() const;
    };

    /** The names shown for a list of ports, in the same order. A port is called by its
        subdevice's name, or its device's when the subdevice has none, or its card's when neither
        has one; ports that would share a name get their hardware id added to it, as in
        "Virtual Raw MIDI (hw:1,0,3)", so that each can be told from the others. */
    static juce::StringArray makeNames (const std::vector<Port>& ports);

    /** Every port of every card in one direction, in the order of cards, devices and subdevices. */
    static std::vector<Port> findPorts (bool outputs);

private:
    std::vector<Port> outputs, inputs;
    bool outputsListed = false, inputsListed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaMidiPortSource)
};
