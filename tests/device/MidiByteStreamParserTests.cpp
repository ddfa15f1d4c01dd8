/*
 * Checks that MidiByteStreamParser turns raw MIDI bytes, pushed in arbitrary pieces, into whole
 * messages handed to its handler. A Delivered collector records each message's bytes and time
 * stamp. Parameterised StreamCases pin down the grouping rules: running status, real-time bytes
 * inside other messages, System Exclusive cut short by status bytes, and stray data bytes. The
 * other tests check time stamps, the bounded pieces an endless System Exclusive is split into, and
 * a randomized round trip in which a well-formed stream comes back byte for byte.
 */
#include "device/alsa/MidiByteStreamParser.h"

#include <gmock/gmock.h>

#include <random>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Collects what the parser hands out. messages and timeStamps grow in step, one entry each per
    // delivered message, so index i in both refers to the same message.
    struct Delivered
    {
        std::vector<Bytes> messages;
        std::vector<double> timeStamps;

        // The handler captures this by pointer, so the Delivered must outlive every call from the
        // parser holding it. Each test therefore declares it before the parser, which makes it
        // destroyed after the parser.
        MidiByteStreamParser::MessageHandler handler()
        {
            return [this] (const juce::MidiMessage& message)
            {
                // Copies the raw bytes out of the message so the tests compare exact byte
                // sequences rather than message objects.
                messages.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());
                timeStamps.push_back (message.getTimeStamp());
            };
        }

        // Concatenates every delivered message in order. If nothing is lost and nothing added,
        // this equals the input stream, which the last two tests rely on.
        Bytes joined() const
        {
            Bytes all;

            for (const auto& message : messages)
                all.insert (all.end(), message.begin(), message.end());

            return all;
        }
    };

    // Each element of pieces becomes one push call. expected lists the whole messages in delivery
    // order, and what serves as both the printed and the generated test name.
    struct StreamCase
    {
        const char* what;
        std::vector<Bytes> pieces;
        std::vector<Bytes> expected;
    };

    // Lets gtest print a failing parameter by its description instead of raw bytes.
    std::ostream& operator<< (std::ostream& stream, const StreamCase& c)   { return stream << c.what; }
}

class MidiByteStreamParserStreams  : public ::testing::TestWithParam<StreamCase> {};

TEST_P (MidiByteStreamParserStreams, GroupsTheBytesIntoTheExpectedMessages)
{
    Delivered delivered;
    MidiByteStreamParser parser (delivered.handler());

    // Every piece carries the same time 1.0, so these cases test only how message boundaries cross
    // piece boundaries, not timing.
    for (const auto& piece : GetParam().pieces)
        parser.push (piece.data(), (int) piece.size(), 1.0);

    EXPECT_EQ (delivered.messages, GetParam().expected);
}

// The name generator keeps only the letters of what, so "the Varnet's status answer in one piece"
// becomes "theVarnetsstatusanswerinonepiece". In the running-status case, 90 3c 40 3e 41 then 3c
// 00 yields three messages that each begin with 90, even though the status byte arrived only once.
INSTANTIATE_TEST_SUITE_P (Streams, MidiByteStreamParserStreams, ::testing::Values (
    StreamCase { "the Varnet's status answer in one piece",
                 { { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x03, 0xf7 } },
                 { { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x03, 0xf7 } } },
    StreamCase { "a System Exclusive message byte by byte",
                 { { 0xf0 }, { 0x01 }, { 0x02 }, { 0x03 }, { 0xf7 } },
                 { { 0xf0, 0x01, 0x02, 0x03, 0xf7 } } },
    StreamCase { "short messages of every length, split across pieces",
                 { { 0x90, 0x3c }, { 0x40, 0xc0 }, { 0x05, 0xf6, 0xf1, 0x10, 0xf2, 0x01 }, { 0x02 } },
                 { { 0x90, 0x3c, 0x40 }, { 0xc0, 0x05 }, { 0xf6 }, { 0xf1, 0x10 }, { 0xf2, 0x01, 0x02 } } },
    StreamCase { "running status repeats the channel message's status",
                 { { 0x90, 0x3c, 0x40, 0x3e, 0x41 }, { 0x3c, 0x00 } },
                 { { 0x90, 0x3c, 0x40 }, { 0x90, 0x3e, 0x41 }, { 0x90, 0x3c, 0x00 } } },
    StreamCase { "real-time bytes come at once, also inside other messages",
                 { { 0xf0, 0x01, 0xf8, 0x02, 0xf7, 0x90, 0x3c, 0xfe, 0x40, 0xff } },
                 { { 0xf8 }, { 0xf0, 0x01, 0x02, 0xf7 }, { 0xfe }, { 0x90, 0x3c, 0x40 }, { 0xff } } },
    StreamCase { "a status byte cuts a System Exclusive message short",
                 { { 0xf0, 0x01, 0x02 }, { 0x80, 0x3c, 0x00 } },
                 { { 0xf0, 0x01, 0x02 }, { 0x80, 0x3c, 0x00 } } },
    StreamCase { "a new System Exclusive message cuts the last one short",
                 { { 0xf0, 0x01, 0xf0, 0x02, 0xf7 } },
                 { { 0xf0, 0x01 }, { 0xf0, 0x02, 0xf7 } } },
    StreamCase { "data bytes that no status opened are dropped",
                 { { 0x01, 0x02, 0xf0, 0x03, 0xf7, 0x04 } },
                 { { 0xf0, 0x03, 0xf7 } } },
    StreamCase { "System Exclusive and system common messages end running status",
                 { { 0x90, 0x3c, 0x40, 0xf0, 0x7f, 0xf7, 0x3c, 0x00, 0xb0, 0x07, 0x7f, 0xf3, 0x01, 0x07, 0x10 } },
                 { { 0x90, 0x3c, 0x40 }, { 0xf0, 0x7f, 0xf7 }, { 0xb0, 0x07, 0x7f }, { 0xf3, 0x01 } } },
    StreamCase { "a short message cut short by a status byte is no message",
                 { { 0x90, 0x3c, 0xb0, 0x07, 0x7f } },
                 { { 0xb0, 0x07, 0x7f } } },
    StreamCase { "an end of System Exclusive with none open is dropped",
                 { { 0xf7, 0xc0, 0x01 } },
                 { { 0xc0, 0x01 } } }),
    [] (const auto& testCase) { return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString(); });

//==============================================================================
TEST (MidiByteStreamParser, MessagesCarryTheTimeTheirLastByteArrived)
{
    Delivered delivered;
    MidiByteStreamParser parser (delivered.handler());

    // F0 01 arrives at 1.5, but the System Exclusive is completed by F7 in the second push at 2.5.
    // Both delivered messages therefore carry 2.5, and 1.5 is expected nowhere.
    const Bytes first { 0xf0, 0x01 }, second { 0x02, 0xf7, 0xc0, 0x01 };
    parser.push (first.data(), (int) first.size(), 1.5);
    parser.push (second.data(), (int) second.size(), 2.5);

    EXPECT_EQ (delivered.timeStamps, (std::vector<double> { 2.5, 2.5 }));
}

TEST (MidiByteStreamParser, AnEndlessSystemExclusiveMessageComesInBoundedPiecesWithNothingLost)
{
    // Passed as the parser's second constructor argument. Every delivered message must be at most
    // this many bytes long.
    constexpr int pieceSize = 16;

    // The endless message is ended once by F7 and once by a note-on status that cuts it short. In
    // both cases nothing may be lost.
    for (const auto& ending : { Bytes { 0xf7 }, Bytes { 0x90, 0x3c, 0x40 } })
    {
        Delivered delivered;
        MidiByteStreamParser parser (delivered.handler(), pieceSize);

        Bytes stream { 0xf0 };

        // 1000 data bytes counting 0 to 127 and repeating, so no status byte appears before the
        // ending.
        for (int i = 0; i < 1000; ++i)
            stream.push_back ((juce::uint8) (i % 128));

        stream.insert (stream.end(), ending.begin(), ending.end());

        // Pushes 7 bytes at a time, with the last push shorter. For example, with the F7 ending
        // the stream is 1002 bytes: 143 full pushes and one push of 1 byte.
        for (size_t start = 0; start < stream.size(); start += 7)
            parser.push (stream.data() + start, (int) juce::jmin ((size_t) 7, stream.size() - start), 0.0);

        // 1000 / 16 is 62, so more than 62 messages proves the System Exclusive was split rather
        // than delivered whole.
        ASSERT_GT (delivered.messages.size(), 1000u / pieceSize);
        EXPECT_EQ (delivered.joined(), stream);
        // The first piece must keep the F0 that opened the stream.
        EXPECT_EQ (delivered.messages.front().front(), 0xf0);

        for (const auto& message : delivered.messages)
        {
            // Holds for every piece, including the final note-on.
            EXPECT_LE (message.size(), (size_t) pieceSize);

            // A piece without F0 at its start must be longer than a short message for JUCE.
            if (message.front() < 0x80)
            {
                EXPECT_GT (message.size(), 3u);
            }
        }
    }
}

TEST (MidiByteStreamParser, AWellFormedStreamComesOutWhole)
{
    // Random messages with a status byte each, cut into random pieces: the messages, joined,
    // are the stream again, byte for byte.
    std::mt19937 random (20240611);

    // 50 rounds, each a fresh parser and a fresh stream of 100 random messages.
    for (int round = 0; round < 50; ++round)
    {
        Bytes stream;

        for (int message = 0; message < 100; ++message)
        {
            switch (random() % 4)
            {
                case 0:
                {
                    stream.push_back (0xf0);
                    // Lengths from 0 to 299 data bytes, so an empty F0 F7 message can occur as
                    // well.
                    const auto length = random() % 300;

                    for (size_t i = 0; i < length; ++i)
                        stream.push_back ((juce::uint8) (random() % 128));

                    stream.push_back (0xf7);
                    break;
                }
                case 1:
                    // Statuses 80 to af are the three-byte channel messages. Each message carries
                    // its own status, so running status never applies.
                    stream.insert (stream.end(), { (juce::uint8) (0x80 + random() % 0x30), (juce::uint8) (random() % 128), (juce::uint8) (random() % 128) });
                    break;
                case 2:
                    // Statuses c0 to df are the two-byte channel messages.
                    stream.insert (stream.end(), { (juce::uint8) (0xc0 + random() % 0x20), (juce::uint8) (random() % 128) });
                    break;
                default:
                    // Single bytes f8 to ff, the real-time range, which the parser passes on at
                    // once.
                    stream.push_back ((juce::uint8) (0xf8 + random() % 8));
                    break;
            }
        }

        Delivered delivered;
        MidiByteStreamParser parser (delivered.handler());

        for (size_t start = 0; start < stream.size();)
        {
            // Piece sizes from 1 to 64, clipped to the bytes left, so the last piece may be
            // shorter.
            const auto size = juce::jmin ((size_t) (1 + random() % 64), stream.size() - start);
            parser.push (stream.data() + start, (int) size, 0.0);
            start += size;
        }

        // The round number appears on failure. The fixed seed makes every round repeat exactly
        // from run to run.
        ASSERT_EQ (delivered.joined(), stream) << "round " << round;
    }
}
