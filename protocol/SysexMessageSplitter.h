#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Cuts a firmware file into the System Exclusive messages that the generic upload sends.

    A file may be sent only when it is clean: nothing but complete messages, each F0, data bytes
    below 80 (hex) and F7, with nothing before, between or after them. The messages of a clean
    file come out whole and in file order, so that put back together they are the file's bytes.

    The splitter reads nothing outside the bytes it was given, clean or not; the bytes must outlive
    it.
*/
class SysexMessageSplitter
{
public:
    /** A splitter that starts at the first of these bytes. */
    SysexMessageSplitter (const juce::uint8* data, int size) noexcept;

    /** True when the bytes are one or more complete messages and nothing else. */
    bool isClean() const noexcept;

    /** Hands out the next message, from its F0 up to and including its F7 (or up to the last byte
        when no F7 follows); false once every byte has been handed out. */
    bool getNextMessage (const juce::uint8*& messageStart, int& messageLength) noexcept;

private:
    //==============================================================================
    const juce::uint8* const start;
    const juce::uint8* const end;
    const juce::uint8* position;
};
