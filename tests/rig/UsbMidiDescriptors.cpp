#include "UsbMidiDescriptors.h"

namespace
{
    // Descriptor types of the USB core and of the audio class.
    constexpr juce::uint8 deviceType = 1;
    constexpr juce::uint8 configurationType = 2;
    constexpr juce::uint8 stringType = 3;
    constexpr juce::uint8 interfaceType = 4;
    constexpr juce::uint8 endpointType = 5;
    constexpr juce::uint8 classInterfaceType = 0x24;
    constexpr juce::uint8 classEndpointType = 0x25;

    constexpr juce::uint8 audioClass = 1;
    constexpr juce::uint8 audioControlSubclass = 1;
    constexpr juce::uint8 midiStreamingSubclass = 3;

    // Class-specific interface descriptor subtypes: the header of either interface, and the jacks.
    constexpr juce::uint8 headerSubtype = 1;
    constexpr juce::uint8 midiInJackSubtype = 2;
    constexpr juce::uint8 midiOutJackSubtype = 3;
    constexpr juce::uint8 midiGeneralSubtype = 1;
    constexpr juce::uint8 embeddedJack = 1;
    constexpr juce::uint8 externalJack = 2;

    constexpr juce::uint8 bulkTransfer = 2;

    // The jacks: the host's OUT endpoint feeds the embedded IN jack, whose data leaves the device
    // through the external OUT jack; the external IN jack feeds the embedded OUT jack, which feeds
    // the host's IN endpoint.
    constexpr juce::uint8 embeddedInJackId = 1;
    constexpr juce::uint8 externalInJackId = 2;
    constexpr juce::uint8 embeddedOutJackId = 3;
    constexpr juce::uint8 externalOutJackId = 4;

    const char* const manufacturerName = "Korvan";
    const char* const productName = "USB Audio Device";

    void append (UsbMidiDescriptors::Bytes& destination, std::initializer_list<int> bytes)
    {
        for (const auto b : bytes)
            destination.push_back ((juce::uint8) b);
    }

    int lowByte (int value)     { return value & 0xff; }
    int highByte (int value)    { return (value >> 8) & 0xff; }

    void appendStandardEndpoint (UsbMidiDescriptors::Bytes& destination, int address)
    {
        // The audio class's 9-byte form, with bRefresh and bSynchAddress unused.
        append (destination, { 9, endpointType, address, bulkTransfer,
                               lowByte (UsbMidiDescriptors::maxPacketSize), highByte (UsbMidiDescriptors::maxPacketSize),
                               0, 0, 0 });
    }

    void appendMidiEndpoint (UsbMidiDescriptors::Bytes& destination, int jackId)
    {
        append (destination, { 5, classEndpointType, midiGeneralSubtype, 1, jackId });
    }
}

//==============================================================================
UsbMidiDescriptors::Bytes UsbMidiDescriptors::device()
{
    Bytes d;
    append (d, { 18, deviceType,
                 0x10, 0x01,           // USB 1.1: full speed only, so no device qualifier is asked for
                 0, 0, 0,              // the class is given per interface
                 maxPacketSize,
                 lowByte (vendorId), highByte (vendorId),
                 lowByte (productId), highByte (productId),
                 lowByte (deviceRelease), highByte (deviceRelease),
                 1, 2, 0,              // manufacturer and product strings, no serial number
                 1 });
    return d;
}

UsbMidiDescriptors::Bytes UsbMidiDescriptors::configuration()
{
    Bytes midiStreaming;
    append (midiStreaming, { 7, classInterfaceType, headerSubtype, 0x00, 0x01, 0, 0 });
    append (midiStreaming, { 6, classInterfaceType, midiInJackSubtype, embeddedJack, embeddedInJackId, 0 });
    append (midiStreaming, { 6, classInterfaceType, midiInJackSubtype, externalJack, externalInJackId, 0 });
    append (midiStreaming, { 9, classInterfaceType, midiOutJackSubtype, embeddedJack, embeddedOutJackId,
                             1, externalInJackId, 1, 0 });
    append (midiStreaming, { 9, classInterfaceType, midiOutJackSubtype, externalJack, externalOutJackId,
                             1, embeddedInJackId, 1, 0 });
    appendStandardEndpoint (midiStreaming, bulkOutEndpoint);
    appendMidiEndpoint (midiStreaming, embeddedInJackId);
    appendStandardEndpoint (midiStreaming, bulkInEndpoint);
    appendMidiEndpoint (midiStreaming, embeddedOutJackId);

    // The MIDI Streaming header's total covers its own class-specific descriptors and the
    // endpoints that follow them, but not the standard interface descriptor before it.
    const auto streamingTotal = (int) midiStreaming.size();
    midiStreaming[5] = (juce::uint8) lowByte (streamingTotal);
    midiStreaming[6] = (juce::uint8) highByte (streamingTotal);

    Bytes c;
    append (c, { 9, configurationType, 0, 0, 2, configurationValue, 0, 0x80, 50 });   // bus powered, 100 mA

    append (c, { 9, interfaceType, audioControlInterface, 0, 0, audioClass, audioControlSubclass, 0, 0 });
    append (c, { 9, classInterfaceType, headerSubtype, 0x00, 0x01, 9, 0, 1, midiStreamingInterface });

    append (c, { 9, interfaceType, midiStreamingInterface, 0, 2, audioClass, midiStreamingSubclass, 0, 0 });
    c.insert (c.end(), midiStreaming.begin(), midiStreaming.end());

    const auto total = (int) c.size();
    c[2] = (juce::uint8) lowByte (total);
    c[3] = (juce::uint8) highByte (total);
    return c;
}

UsbMidiDescriptors::Bytes UsbMidiDescriptors::string (int index)
{
    if (index == 0)
        return { 4, stringType, 0x09, 0x04 };   // US English

    if (index != 1 && index != 2)
        return {};

    const juce::String text (index == 1 ? manufacturerName : productName);
    Bytes s { (juce::uint8) (2 + 2 * text.length()), stringType };

    for (const auto character : text)
    {
        s.push_back ((juce::uint8) lowByte ((int) character));
        s.push_back ((juce::uint8) highByte ((int) character));
    }

    return s;
}

UsbMidiDescriptors::Bytes UsbMidiDescriptors::forRequest (juce::uint16 value)
{
    switch (highByte (value))
    {
        case deviceType:            return lowByte (value) == 0 ? device() : Bytes();
        case configurationType:     return lowByte (value) == 0 ? configuration() : Bytes();
        case stringType:            return string (lowByte (value));
        default:                    return {};
    }
}
