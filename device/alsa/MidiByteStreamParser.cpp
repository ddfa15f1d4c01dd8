#include "device/alsa/MidiByteStreamParser.h"

namespace
{
    constexpr juce::uint8 sysexStart = 0xf0;
    constexpr juce::uint8 sysexEnd = 0xf7;
    constexpr juce::uint8 firstRealTime = 0xf8;

    // juce::MidiMessage takes a piece that does not start with a status byte only when it is
    // longer than any short message, so a piece that is handed on early keeps this many bytes
    // back for the next one.
    constexpr size_t bytesKeptForNextPiece = 4;

    bool isStatus (juce::uint8 byte) noexcept        { return byte >= 0x80; }
}

MidiByteStreamParser::MidiByteStreamParser (MessageHandler messageHandler, int maxPieceSize)
    : handler (std::move (messageHandler)),
      maxSysexPieceSize ((size_t) juce::jmax ((int) bytesKeptForNextPiece * 2, maxPieceSize))
{
    jassert (handler != nullptr);
}

void MidiByteStreamParser::push (const juce::uint8* data, int numBytes, double timeStamp)
{
    for (int i = 0; i < numBytes; ++i)
        pushByte (data[i], timeStamp);
}

//==============================================================================
void MidiByteStreamParser::pushByte (juce::uint8 byte, double timeStamp)
{
    if (byte >= firstRealTime)
    {
        handler (juce::MidiMessage (byte, timeStamp));
        return;
    }

    if (inSysex)
    {
        if (! isStatus (byte))
        {
            sysex.push_back (byte);

            if (sysex.size() >= maxSysexPieceSize)
                handOnSysex (sysex.size() - bytesKeptForNextPiece, timeStamp);

            return;
        }

        if (byte == sysexEnd)
            sysex.push_back (byte);

        handOnSysex (sysex.size(), timeStamp);
        inSysex = false;

        if (byte == sysexEnd)
            return;
    }

    if (byte == sysexStart)
    {
        inSysex = true;
        sysex.assign (1, byte);
        runningStatus = 0;
        numShortBytes = 0;
        return;
    }

    if (isStatus (byte))
    {
        startShortMessage (byte, timeStamp);
        return;
    }

    if (numShortBytes == 0)
    {
        if (runningStatus == 0)
            return;

        startShortMessage (runningStatus, timeStamp);
    }

    shortMessage[(size_t) numShortBytes++] = byte;

    if (numShortBytes == shortLength)
    {
        handler (juce::MidiMessage (shortMessage.data(), shortLength, timeStamp));
        numShortBytes = 0;
    }
}

void MidiByteStreamParser::startShortMessage (juce::uint8 status, double timeStamp)
{
    // An end of System Exclusive with none open is left alone, as a system common message that
    // ends any running status.
    if (status == sysexEnd)
    {
        runningStatus = 0;
        numShortBytes = 0;
        return;
    }

    runningStatus = status < sysexStart ? status : 0;
    shortMessage[0] = status;
    numShortBytes = 1;
    shortLength = juce::MidiMessage::getMessageLengthFromFirstByte (status);

    if (shortLength == 1)
    {
        handler (juce::MidiMessage (shortMessage.data(), 1, timeStamp));
        numShortBytes = 0;
    }
}

void MidiByteStreamParser::handOnSysex (size_t numBytes, double timeStamp)
{
    if (numBytes == 0)
        return;

    handler (juce::MidiMessage (sysex.data(), (int) numBytes, timeStamp));
    sysex.erase (sysex.begin(), sysex.begin() + (std::ptrdiff_t) numBytes);
}
