/*
 * Checks the bytes of the USB MIDI descriptors: the device descriptor's fields, and that the
 * configuration's descriptors chain by their lengths with matching totals. It also checks that
 * each bulk endpoint names the embedded jack of its own direction, and it checks the string
 * descriptors reached through forRequest(). split() cuts a configuration into its descriptors
 * using each one's first, length byte. ofType() then picks descriptors by type byte and class
 * subtype byte.
 */
#include "UsbMidiDescriptors.h"

#include <gmock/gmock.h>

using Bytes = UsbMidiDescriptors::Bytes;

namespace
{
    // Reads a little-endian 16-bit field, which is how USB descriptors store them.
    int word (const Bytes& b, size_t at)    { return b[at] | (b[at + 1] << 8); }

    // The descriptors inside a configuration, each as its own bytes.
    std::vector<Bytes> split (const Bytes& configuration)
    {
        std::vector<Bytes> parts;

        for (size_t at = 0; at < configuration.size();)
        {
            const auto length = (size_t) configuration[at];

            // A length below 2 would loop forever or miss the type byte, and an overrun means the
            // lengths do not add up. Either way the result is empty, which the tests treat as
            // failure.
            if (length < 2 || at + length > configuration.size())
                return {};

            parts.emplace_back (configuration.begin() + (long) at, configuration.begin() + (long) (at + length));
            at += length;
        }

        return parts;
    }

    // A subtype of -1 matches any subtype.
    std::vector<Bytes> ofType (const std::vector<Bytes>& parts, int type, int subtype = -1)
    {
        std::vector<Bytes> found;

        for (const auto& p : parts)
            if (p[1] == type && (subtype < 0 || p[2] == subtype))
                found.push_back (p);

        return found;
    }
}

TEST (UsbMidiDescriptors, TheDeviceIsAFullSpeedDeviceWithItsClassInItsInterfaces)
{
    const auto d = UsbMidiDescriptors::device();
    ASSERT_EQ (d.size(), 18u);
    EXPECT_EQ (d[0], 18);
    EXPECT_EQ (d[1], 1);
    EXPECT_EQ (word (d, 2), 0x0110);
    EXPECT_EQ (d[4], 0);
    EXPECT_EQ (d[7], 64);
    EXPECT_EQ (d[15], 2);   // the product string
    EXPECT_EQ (d[17], 1);   // one configuration
}

TEST (UsbMidiDescriptors, TheConfigurationHoldsAnAudioControlAndAMidiStreamingInterface)
{
    const auto c = UsbMidiDescriptors::configuration();
    const auto parts = split (c);
    ASSERT_FALSE (parts.empty()) << "the descriptors' lengths do not add up";
    // Bytes 2 and 3 give the total of the whole configuration, and byte 4 gives its interface
    // count.
    EXPECT_EQ (word (c, 2), (int) c.size());
    EXPECT_EQ (c[4], 2);

    const auto interfaces = ofType (parts, 4);
    ASSERT_EQ (interfaces.size(), 2u);
    // From byte 2 on: interface number, alternate setting, endpoint count, class, subclass,
    // protocol and string index.
    EXPECT_THAT (Bytes (interfaces[0].begin() + 2, interfaces[0].end()), ::testing::ElementsAre (0, 0, 0, 1, 1, 0, 0));
    EXPECT_THAT (Bytes (interfaces[1].begin() + 2, interfaces[1].end()), ::testing::ElementsAre (1, 0, 2, 1, 3, 0, 0));

    // The Audio Control header names the MIDI Streaming interface as its only one.
    const auto headers = ofType (parts, 0x24, 1);
    // Both interfaces' headers have type 0x24 and subtype 1; the Audio Control one comes first and
    // is 9 bytes long.
    ASSERT_EQ (headers.size(), 2u);
    EXPECT_THAT (headers[0], ::testing::ElementsAre (9, 0x24, 1, 0x00, 0x01, 9, 0, 1, 1));

    // The MIDI Streaming header counts everything from itself to the end of the configuration.
    const auto& streamingHeader = headers[1];
    ASSERT_EQ (streamingHeader.size(), 7u);
    EXPECT_EQ (word (streamingHeader, 3), 0x0100);
    // Finds the header's offset by searching for its bytes; its total must equal the number of
    // bytes from there to the end.
    const auto headerAt = std::search (c.begin(), c.end(), streamingHeader.begin(), streamingHeader.end()) - c.begin();
    EXPECT_EQ (word (streamingHeader, 5), (int) c.size() - (int) headerAt);
}

TEST (UsbMidiDescriptors, EachBulkEndpointIsTiedToTheEmbeddedJackOfItsDirection)
{
    const auto parts = split (UsbMidiDescriptors::configuration());
    ASSERT_FALSE (parts.empty());

    const auto inJacks = ofType (parts, 0x24, 2);
    const auto outJacks = ofType (parts, 0x24, 3);
    ASSERT_EQ (inJacks.size(), 2u);
    ASSERT_EQ (outJacks.size(), 2u);

    auto embeddedId = [] (const std::vector<Bytes>& jacks)
    {
        for (const auto& j : jacks)
            if (j[3] == 1)
                return (int) j[4];

        return -1;
    };

    // Endpoint descriptors come each with its class-specific one right after it.
    std::vector<std::pair<Bytes, Bytes>> endpoints;

    // Pairs each standard endpoint (type 5) with the descriptor right after it.
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if (parts[i][1] == 5)
            endpoints.emplace_back (parts[i], parts[i + 1]);

    ASSERT_EQ (endpoints.size(), 2u);

    for (const auto& [standard, midi] : endpoints)
    {
        EXPECT_EQ (standard.size(), 9u);
        EXPECT_EQ (standard[3], 2) << "bulk";
        EXPECT_EQ (word (standard, 4), 64);
        ASSERT_EQ (midi.size(), 5u);
        EXPECT_EQ (midi[1], 0x25);
        EXPECT_EQ (midi[3], 1);

        // The host's OUT endpoint feeds the embedded IN jack; the embedded OUT jack feeds its IN one.
        EXPECT_EQ ((int) midi[4], embeddedId ((standard[2] & 0x80) != 0 ? outJacks : inJacks));
    }

    EXPECT_EQ (endpoints[0].first[2], 0x01);
    EXPECT_EQ (endpoints[1].first[2], 0x81);
}

TEST (UsbMidiDescriptors, TheProductStringIsUsbAudioDevice)
{
    // Type 3 in the high byte and index 2 in the low byte ask for the product string.
    const auto s = UsbMidiDescriptors::forRequest (0x0302);
    ASSERT_GE (s.size(), 2u);
    // Byte 0 is the descriptor's own length, so it must equal the whole size.
    EXPECT_EQ (s[0], s.size());
    EXPECT_EQ (s[1], 3);

    juce::String text;

    // The text follows as UTF-16 little-endian code units, two bytes each.
    for (size_t i = 2; i + 1 < s.size(); i += 2)
        text += (juce::juce_wchar) word (s, i);

    EXPECT_EQ (text, "USB Audio Device");
    EXPECT_THAT (UsbMidiDescriptors::forRequest (0x0300), ::testing::ElementsAre (4, 3, 0x09, 0x04));
    // Index 5 is not one the device has, so nothing comes back.
    EXPECT_TRUE (UsbMidiDescriptors::forRequest (0x0305).empty());
    EXPECT_EQ (UsbMidiDescriptors::forRequest (0x0100), UsbMidiDescriptors::device());
    EXPECT_EQ (UsbMidiDescriptors::forRequest (0x0200), UsbMidiDescriptors::configuration());
}
