#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/**
    The descriptors of the rig's simulated Varnet: a full-speed, class-compliant USB MIDI 1.0
    device whose product string is "USB Audio Device".

    Its one configuration holds an Audio Control interface (interface 0, without endpoints) and a
    MIDI Streaming interface (interface 1) with one embedded and one external MIDI jack in each
    direction, a 64-byte bulk OUT endpoint (1) that feeds the embedded IN jack and a 64-byte
    bulk IN endpoint (0x81) that the embedded OUT jack feeds.
*/
class UsbMidiDescriptors
{
public:
    using Bytes = std::vector<juce::uint8>;

    static constexpr juce::uint16 vendorId = 0x1209;
    static constexpr juce::uint16 productId = 0x0001;
    static constexpr juce::uint16 deviceRelease = 0x0100;
    static constexpr juce::uint8 configurationValue = 1;
    static constexpr juce::uint8 audioControlInterface = 0;
    static constexpr juce::uint8 midiStreamingInterface = 1;
    static constexpr juce::uint8 bulkOutEndpoint = 0x01;
    static constexpr juce::uint8 bulkInEndpoint = 0x81;
    static constexpr juce::uint16 maxPacketSize = 64;

    /** The 18-byte device descriptor. */
    static Bytes device();

    /** The configuration descriptor with every interface, class-specific and endpoint descriptor. */
    static Bytes configuration();

    /** String descriptor 0 (the languages) or 1 (manufacturer), 2 (product); empty for others. */
    static Bytes string (int index);

    /** The descriptor that a GET_DESCRIPTOR request's value (type in the high byte, index in
        the low one) asks for; empty when the device has none. */
    static Bytes forRequest (juce::uint16 value);
};
