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
        to hand it over later, in order with the ones after it; waitUntilSent() then hands it over,
        so a caller that waits for an answer or makes a pause calls that first. A failure of a kept
        message is reported by a later call. */
    virtual bool sendMessageNow (const juce::MidiMessage& message) = 0;

    /** Returns once everything sent so far has left the computer for the device, so that a pause
        that follows is a pause on the wire too; false when the device has gone or stalled. */
    virtual bool waitUntilSent()                                { return true; }

    /** True when no call of this port waits long for its driver: every wait has a limit of its
        own, and the port works from any thread. A port that answers false is only ever used
        inside a GuardedMidiOutputPort (see GuardedMidiPortSource). */
    virtual bool boundsItsOwnWaits() const                      { return false; }
};
