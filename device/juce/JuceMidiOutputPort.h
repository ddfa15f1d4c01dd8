#pragma once

#include "device/MidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

//==============================================================================
/**
    A MIDI output of the operating system, reached through juce::MidiOutput.

    JUCE's send waits for the driver without a time limit (on Windows until the driver marks a
    SysEx buffer done), so the port does not bound its own waits and GuardedMidiPortSource hands it
    out inside a GuardedMidiOutputPort.

    Create and delete it on the message thread only: JUCE keeps the open WinMM outputs in one list
    without a lock, which opening walks and grows on the message thread and closing shrinks. The
    guard closes it there, and never while a send is out.
*/
class JuceMidiOutputPort  : public MidiOutputPort
{
public:
    /** Takes over an opened output. */
    explicit JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> output);
    ~JuceMidiOutputPort() override;

    /** Returns once the driver has taken the message; JUCE reports no failure, so always true. */
    bool sendMessageNow (const juce::MidiMessage& message) override;

private:
    std::unique_ptr<juce::MidiOutput> device;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiOutputPort)
};
