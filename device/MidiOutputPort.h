#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

//==============================================================================
/**
    An open MIDI output, as MidiInterfaceClass sees it.

    Deleting the port closes the device.
*/
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Sends one complete message and returns once the device has taken all of it: true then,
        false when it could not, because the device has gone, has taken nothing for several
        seconds, or the send was to give up (see SendAbort). An output may instead keep a message
        with the ones after it, to hand them over together once its driver can take them safely;
        waitUntilSent() then hands it over, so a caller that waits for an answer or makes a pause
        calls that first. */
    virtual bool sendMessageNow (const juce::MidiMessage& message) = 0;

    /** Returns once everything sent so far has left the computer for the device, so that a pause
        that follows is a pause on the wire too; false when the device has gone or stalled. */
    virtual bool waitUntilSent()                                { return true; }
};
