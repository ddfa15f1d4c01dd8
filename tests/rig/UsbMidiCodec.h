#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/**
    USB-MIDI 1.0 event packets on cable 0, both ways.

    A packet is 4 bytes: the cable number and Code Index Number in the first, then up to three
    MIDI bytes. A device sends a message as packets with encode(); what it receives goes through a
    decoder object, packet by packet, which puts the MIDI bytes back into whole messages.
*/
class UsbMidiCodec
{
public:
    using Bytes = std::vector<juce::uint8>;

    static constexpr int packetSize = 4;

    /** The packets that carry one complete MIDI message (a System Exclusive message from F0 to F7,
        or a channel, system common or real-time message). */
    static Bytes encode (const juce::uint8* message, int size);

    /** How many of a packet's three MIDI bytes its Code Index Number says are valid (0 for the
        reserved codes). */
    static int numMidiBytes (const juce::uint8* packet);

    //==============================================================================
    /** Takes the MIDI bytes of received packets, in order, and returns each message once its last
        byte has come. Bytes that belong to no message (data bytes without a status) are dropped
        and counted. */
    bool addByte (juce::uint8 byte);

    /** The message that the last addByte() returning true completed. */
    const Bytes& getMessage() const noexcept            { return message; }

    /** True while a message has begun and is not complete yet. */
    bool isInsideMessage() const noexcept               { return expected != 0; }

    /** Data bytes that arrived outside any message. */
    int getNumStrayBytes() const noexcept               { return numStrayBytes; }

private:
    static int lengthOfMessageStartingWith (juce::uint8 status);

    Bytes partial, message;
    int expected = 0;       // the length of the message in partial, -1 for System Exclusive, 0 for none
    int numStrayBytes = 0;
};
