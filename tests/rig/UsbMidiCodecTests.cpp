/*
 * Checks that encode() gives the expected packets for each kind of message and that those packets
 * decode back to that one message. It also drives the decoder byte by byte for a real-time byte
 * inside System Exclusive, for stray data and for reserved codes. decodeAll() acts as the
 * receiving side: it reads numMidiBytes() from each packet and feeds just those bytes to one
 * decoder.
 */
#include "UsbMidiCodec.h"

#include <gmock/gmock.h>

using Bytes = UsbMidiCodec::Bytes;

namespace
{
    Bytes decodeAll (const Bytes& packets, std::vector<Bytes>& messages)
    {
        UsbMidiCodec decoder;
        Bytes midi;

        // Walks whole packets only; a trailing piece shorter than packetSize is ignored.
        for (size_t i = 0; i + UsbMidiCodec::packetSize <= packets.size(); i += UsbMidiCodec::packetSize)
        {
            const auto count = UsbMidiCodec::numMidiBytes (packets.data() + i);

            // Bytes 1 to 3 of a packet are its MIDI bytes, while byte 0 holds the cable and code.
            for (int j = 1; j <= count; ++j)
            {
                midi.push_back (packets[i + (size_t) j]);

                if (decoder.addByte (packets[i + (size_t) j]))
                    messages.push_back (decoder.getMessage());
            }
        }

        // Returns every passed MIDI byte in order for comparison with the original message;
        // padding never appears because numMidiBytes() limits the count.
        return midi;
    }
}

//==============================================================================
struct EncodeCase
{
    Bytes message;
    Bytes packets;
};

class UsbMidiEncode  : public ::testing::TestWithParam<EncodeCase> {};

TEST_P (UsbMidiEncode, GivesTheClassPacketsOnCableZeroAndDecodesBack)
{
    const auto& c = GetParam();
    EXPECT_EQ (UsbMidiCodec::encode (c.message.data(), (int) c.message.size()), c.packets);

    std::vector<Bytes> messages;
    EXPECT_EQ (decodeAll (c.packets, messages), c.message);
    // Exactly one message must come out, and it must be the whole original.
    EXPECT_THAT (messages, ::testing::ElementsAre (c.message));
}

INSTANTIATE_TEST_SUITE_P (Messages, UsbMidiEncode, ::testing::Values (
    // A SysEx message ends with the packet whose code says how many of its bytes are used.
    EncodeCase { { 0xf0, 0x7e, 0xf7 },                           { 0x07, 0xf0, 0x7e, 0xf7 } },
    EncodeCase { { 0xf0, 0x01, 0x02, 0xf7 },                     { 0x04, 0xf0, 0x01, 0x02, 0x05, 0xf7, 0x00, 0x00 } },
    EncodeCase { { 0xf0, 0x01, 0x02, 0x03, 0xf7 },               { 0x04, 0xf0, 0x01, 0x02, 0x06, 0x03, 0xf7, 0x00 } },
    EncodeCase { { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0xf7 },
                 { 0x04, 0xf0, 0x00, 0x6b, 0x04, 0x2d, 0x7f, 0x55, 0x07, 0x51, 0x05, 0xf7 } },
    EncodeCase { { 0x90, 0x3c, 0x40 },                           { 0x09, 0x90, 0x3c, 0x40 } },
    EncodeCase { { 0xc5, 0x07 },                                 { 0x0c, 0xc5, 0x07, 0x00 } },
    EncodeCase { { 0xf2, 0x10, 0x20 },                           { 0x03, 0xf2, 0x10, 0x20 } },
    EncodeCase { { 0xf8 },                                       { 0x0f, 0xf8, 0x00, 0x00 } }));

//==============================================================================
TEST (UsbMidiDecode, ARealTimeByteInsideSysExIsAMessageOfItsOwnAndTheSysExStaysWhole)
{
    UsbMidiCodec decoder;
    std::vector<Bytes> messages;

    // 0xFE comes out first because real-time bytes complete at once, and the System Exclusive
    // message around it still collects 0x01 and 0x02.
    for (const auto byte : Bytes { 0xf0, 0x01, 0xfe, 0x02, 0xf7 })
        if (decoder.addByte (byte))
            messages.push_back (decoder.getMessage());

    EXPECT_THAT (messages, ::testing::ElementsAre (Bytes { 0xfe }, Bytes { 0xf0, 0x01, 0x02, 0xf7 }));
}

TEST (UsbMidiDecode, DataWithoutAStatusAndAnUnfinishedMessageAreCountedAsStray)
{
    UsbMidiCodec decoder;
    std::vector<Bytes> messages;

    for (const auto byte : Bytes { 0x11, 0x22, 0xf0, 0x01, 0x02, 0x90, 0x3c, 0x40 })
        if (decoder.addByte (byte))
            messages.push_back (decoder.getMessage());

    EXPECT_THAT (messages, ::testing::ElementsAre (Bytes { 0x90, 0x3c, 0x40 }));
    // 0x11 and 0x22 have no status, and F0 01 02 are lost when 0x90 starts a new message, which
    // makes five stray bytes.
    EXPECT_EQ (decoder.getNumStrayBytes(), 5);
    // The note-on completed, so nothing is pending.
    EXPECT_FALSE (decoder.isInsideMessage());
}

TEST (UsbMidiDecode, ReservedCodesCarryNoBytes)
{
    // Codes 0x0 and 0x1 followed by note-on bytes, which must still be ignored.
    const Bytes reserved { 0x00, 0x90, 0x3c, 0x40, 0x01, 0x90, 0x3c, 0x40 };
    EXPECT_EQ (UsbMidiCodec::numMidiBytes (reserved.data()), 0);
    EXPECT_EQ (UsbMidiCodec::numMidiBytes (reserved.data() + 4), 0);
}
