#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    One open direction of a raw MIDI device, as the ports that send and read through it see it:
    the few driver calls they make, none of which waits longer than it is told to.

    Errors are negative errno values. A device that has gone (unplugged, or its driver failed)
    answers every later call with an error.
*/
class RawMidiDevice
{
public:
    virtual ~RawMidiDevice() = default;

    /** Hands the driver as many of the bytes as it takes now: their number, 0 when it has no room,
        or an error. */
    virtual int write (const juce::uint8* data, int numBytes) = 0;

    /** Takes up to maxBytes of what has arrived: their number, 0 when nothing has, or an error. */
    virtual int read (juce::uint8* destination, int maxBytes) = 0;

    /** Waits at most timeoutMs for room to write (an output) or for bytes to read (an input):
        a positive value when there is, 0 when the time ran out, an error when the device has
        gone. */
    virtual int waitUntilReady (int timeoutMs) = 0;

    /** The number of written bytes that the driver still holds, or an error. */
    virtual int getNumBytesQueued() = 0;

    /** Once nothing is queued: waits, within the driver's own short limit, for the bytes the
        driver has already started sending to the device; 0 or an error. */
    virtual int drain() = 0;

    /** Throws away whatever the driver still holds for the device. */
    virtual void drop() = 0;

    /** The size of the driver's buffer for this direction, in bytes. */
    virtual int getBufferSize() const = 0;
};
