/*
 * Turns whole MIDI messages into 4-byte USB-MIDI packets on cable 0, and through an object's
 * addByte() turns received MIDI bytes back into whole messages. encode() picks each packet's Code
 * Index Number from the message's first byte and its length. numMidiBytes() reads that number back
 * to tell a receiver how many of a packet's bytes to pass on. The decoder keeps the unfinished
 * message in partial and its expected length in expected, then swaps partial into message once
 * complete, so getMessage() only has meaning right after addByte() returned true.
 */
#include "UsbMidiCodec.h"

namespace
{
    // Code Index Numbers for System Exclusive: a packet that starts or continues a message with
    // three bytes, and those that end one with one, two or three bytes.
    constexpr juce::uint8 sysexContinues = 0x4;
    constexpr juce::uint8 sysexEndsWithOne = 0x5;
    constexpr juce::uint8 sysexEndsWithTwo = 0x6;
    constexpr juce::uint8 sysexEndsWithThree = 0x7;
    constexpr juce::uint8 twoByteSystemCommon = 0x2;
    constexpr juce::uint8 threeByteSystemCommon = 0x3;
    constexpr juce::uint8 singleByte = 0xf;

    // Always writes exactly four bytes, padding with zeros past count, so the stream stays a
    // multiple of packetSize.
    void appendPacket (UsbMidiCodec::Bytes& destination, juce::uint8 codeIndex, const juce::uint8* bytes, int count)
    {
        destination.push_back (codeIndex);    // cable 0 in the high nibble

        for (int i = 0; i < 3; ++i)
            destination.push_back (i < count ? bytes[i] : 0);
    }
}

//==============================================================================
UsbMidiCodec::Bytes UsbMidiCodec::encode (const juce::uint8* data, int size)
{
    Bytes packets;

    // An empty or negative size yields no packets.
    if (size <= 0)
        return packets;

    if (data[0] == 0xf0)
    {
        int position = 0;

        // Strictly greater than three, so the last piece holds one to three bytes and gets an end
        // code. For example, 9 bytes give 0x4 packets at positions 0 and 3, then rest 3 gives 0x7.
        while (size - position > 3)
        {
            appendPacket (packets, sysexContinues, data + position, 3);
            position += 3;
        }

        const auto rest = size - position;
        const auto end = rest == 1 ? sysexEndsWithOne : (rest == 2 ? sysexEndsWithTwo : sysexEndsWithThree);
        appendPacket (packets, end, data + position, rest);
        return packets;
    }

    // Bytes past the third are ignored, since every message other than System Exclusive fits one
    // packet.
    const auto status = data[0];
    const auto count = juce::jmin (size, 3);

    // For channel messages the code is the status's high nibble: 0x90 gives 9 and 0xC5 gives 0xC.
    if (status < 0xf0)
        appendPacket (packets, (juce::uint8) (status >> 4), data, count);
    else if (count == 1)
        appendPacket (packets, status >= 0xf8 ? singleByte : sysexEndsWithOne, data, 1);
    else
        appendPacket (packets, count == 2 ? twoByteSystemCommon : threeByteSystemCommon, data, count);

    return packets;
}

int UsbMidiCodec::numMidiBytes (const juce::uint8* packet)
{
    // Only the low nibble, the code, is read; the cable number in the high nibble is ignored.
    switch (packet[0] & 0x0f)
    {
        case 0x5: case 0xf:
            return 1;

        case 0x2: case 0x6: case 0xc: case 0xd:
            return 2;

        case 0x3: case 0x4: case 0x7: case 0x8: case 0x9: case 0xa: case 0xb: case 0xe:
            return 3;

        default:
            return 0;   // 0x0 and 0x1 are reserved
    }
}

//==============================================================================
int UsbMidiCodec::lengthOfMessageStartingWith (juce::uint8 status)
{
    if (status == 0xf0)
        return -1;

    if (status < 0xf0)
    {
        const auto type = status & 0xf0;
        // Only 0xC0 and 0xD0 carry one data byte; every other channel message carries two.
        return type == 0xc0 || type == 0xd0 ? 2 : 3;
    }

    switch (status)
    {
        case 0xf1: case 0xf3:   return 2;
        case 0xf2:              return 3;
        default:                return 1;
    }
}

bool UsbMidiCodec::addByte (juce::uint8 byte)
{
    // Real-time bytes may come anywhere, even inside a System Exclusive message, and are
    // messages of their own.
    if (byte >= 0xf8)
    {
        // partial and expected are left alone, so a System Exclusive message in progress carries
        // on after this byte.
        message.assign (1, byte);
        return true;
    }

    // F7 ends a message only inside System Exclusive; elsewhere it falls through as a one-byte
    // status.
    if (byte == 0xf7 && expected == -1)
    {
        partial.push_back (byte);
        message.swap (partial);
        partial.clear();
        expected = 0;
        return true;
    }

    if (byte >= 0x80)
    {
        // A status byte ends an unfinished message, which is lost.
        numStrayBytes += (int) partial.size();
        partial.assign (1, byte);
        expected = lengthOfMessageStartingWith (byte);
    }
    else if (expected == 0)
    {
        ++numStrayBytes;
        return false;
    }
    else
    {
        partial.push_back (byte);
    }

    // A one-byte status completes here at once, while System Exclusive (-1) never does and waits
    // for F7.
    if (expected > 0 && (int) partial.size() == expected)
    {
        message.swap (partial);
        partial.clear();
        expected = 0;
        return true;
    }

    return false;
}
