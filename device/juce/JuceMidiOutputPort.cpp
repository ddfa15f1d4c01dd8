/*
 * Wraps an opened JUCE MIDI output as a MidiOutputPort whose send hands each message straight to
 * the driver and reports success.
 */
#include "device/juce/JuceMidiOutputPort.h"

JuceMidiOutputPort::JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> output)
    : device (std::move (output))
{
    jassert (device != nullptr);
}

JuceMidiOutputPort::~JuceMidiOutputPort() = default;

bool JuceMidiOutputPort::sendMessageNow (const juce::MidiMessage& message)
{
    device->sendMessageNow (message);
    return true;
}
