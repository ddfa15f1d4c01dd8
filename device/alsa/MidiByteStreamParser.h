#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>
#include <vector>

//==============================================================================
/**
    Groups the bytes that arrive from a MIDI device, in whatever pieces they come, into messages:
    System Exclusive messages from F0 to F7, short messages, and single real-time bytes.

    Every byte that belongs to a message is handed on once, in the order it arrived:
    - a real-time byte (F8 to FF) at once, also in the middle of another message;
    - a short message when its last data byte arrives; data bytes after a channel message without
      a status byte of their own (running status) get that status byte put in front again;
    - a System Exclusive message when its F7 arrives, or, without F7, when another status byte
      cuts it short. One that grows beyond the piece size is handed on in pieces of about that
      size, the later ones without an F0, so that a device that never ends one cannot use up
      memory.
    Data bytes that no status byte has opened, and short messages cut short by a status byte, are
    no message and are dropped, as every MIDI receiver drops them.
*/
class MidiByteStreamParser
{
public:
    using MessageHandler = std::function<void (const juce::MidiMessage&)>;

    /** Hands every completed message to handler, on the thread that calls push(). */
    explicit MidiByteStreamParser (MessageHandler handler, int maxSysexPieceSize = defaultMaxSysexPieceSize);

    /** Takes the next bytes of the stream, all of which arrived at timeStamp (in seconds). */
    void push (const juce::uint8* data, int numBytes, double timeStamp);

    static constexpr int defaultMaxSysexPieceSize = 65536;

private:
    void pushByte (juce::uint8 byte, double timeStamp);
    void startShortMessage (juce::uint8 status, double timeStamp);
    void handOnSysex (size_t numBytes, double timeStamp);

    const MessageHandler handler;
    const size_t maxSysexPieceSize;

    bool inSysex = false;
    std::vector<juce::uint8> sysex;

    juce::uint8 runningStatus = 0;
    std::array<juce::uint8, 3> shortMessage {};
    int numShortBytes = 0;
    int shortLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiByteStreamParser)
};
