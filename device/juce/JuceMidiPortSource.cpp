/*
 * Lists the system's MIDI outputs and inputs through JUCE, keeps each listing, and opens a device
 * by its index in the latest listing, wrapping it in a port. Each listing replaces the stored one,
 * so an index names the device at that position at the last listing, not the devices present now.
 */
#include "device/juce/JuceMidiPortSource.h"

#include "device/juce/JuceMidiInputPort.h"
#include "device/juce/JuceMidiOutputPort.h"

namespace
{
    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;

        for (const auto& info : devices)
            names.add (info.name);

        return names;
    }
}

JuceMidiPortSource::JuceMidiPortSource() = default;
JuceMidiPortSource::~JuceMidiPortSource() = default;

juce::StringArray JuceMidiPortSource::getOutputNames()
{
    outputs = juce::MidiOutput::getAvailableDevices();
    outputsListed = true;
    return namesOf (outputs);
}

juce::StringArray JuceMidiPortSource::getInputNames()
{
    inputs = juce::MidiInput::getAvailableDevices();
    inputsListed = true;
    return namesOf (inputs);
}

// An open before any listing lists first, so index 0 then means the first device present at that
// moment.
std::unique_ptr<MidiOutputPort> JuceMidiPortSource::openOutput (int index)
{
    if (! outputsListed)
        getOutputNames();

    // Indices out of range, negative ones included, and devices that fail to open give nullptr.
    if (! juce::isPositiveAndBelow (index, outputs.size()))
        return {};

    if (auto device = juce::MidiOutput::openDevice (outputs.getReference (index).identifier))
        return std::make_unique<JuceMidiOutputPort> (std::move (device));

    return {};
}

std::unique_ptr<MidiInputPort> JuceMidiPortSource::openInput (int index, juce::MidiInputCallback& callback)
{
    if (! inputsListed)
        getInputNames();

    if (! juce::isPositiveAndBelow (index, inputs.size()))
        return {};

    if (auto device = juce::MidiInput::openDevice (inputs.getReference (index).identifier, &callback))
        return std::make_unique<JuceMidiInputPort> (std::move (device));

    return {};
}
