// Bytes from a MIDI device on Linux, in arbitrary pieces, through the byte-stream parser, checked
// against a small model of the rules that the parser's header gives.

#include "device/alsa/MidiByteStreamParser.h"

#include "FuzzTarget.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    struct Message
    {
        Bytes bytes;
        double timeStamp;

        bool operator== (const Message& other) const    { return bytes == other.bytes && timeStamp == other.timeStamp; }
    };

    int shortMessageLength (juce::uint8 status)
    {
        if (status < 0xf0)
            return (status & 0xe0) == 0xc0 ? 2 : 3;

        return status == 0xf2 ? 3 : (status == 0xf1 || status == 0xf3 ? 2 : 1);
    }

    //==============================================================================
    // The rules as a receiver of the MIDI standard keeps them, with System Exclusive messages
    // whole: pieces are the parser's business and are joined again before the comparison.
    class Model
    {
    public:
        void push (juce::uint8 byte, double timeStamp)
        {
            if (byte >= 0xf8)
            {
                messages.push_back ({ { byte }, timeStamp });
                return;
            }

            if (sysex.has_value())
            {
                if (byte < 0x80)
                {
                    sysex->push_back (byte);
                    return;
                }

                if (byte == 0xf7)
                    sysex->push_back (byte);

                messages.push_back ({ *sysex, timeStamp });
                sysex.reset();

                if (byte == 0xf7)
                    return;
            }

            if (byte >= 0x80)
            {
                partial.clear();
                runningStatus = byte < 0xf0 ? byte : 0;

                if (byte == 0xf0)
                    sysex = Bytes { byte };
                else if (byte != 0xf7)
                    addToShortMessage (byte, timeStamp);

                return;
            }

            if (partial.empty())
            {
                if (runningStatus == 0)
                    return;

                partial.push_back (runningStatus);
            }

            addToShortMessage (byte, timeStamp);
        }

        std::vector<Message> messages;

    private:
        void addToShortMessage (juce::uint8 byte, double timeStamp)
        {
            partial.push_back (byte);

            if ((int) partial.size() == shortMessageLength (partial[0]))
            {
                messages.push_back ({ partial, timeStamp });
                partial.clear();
            }
        }

        std::optional<Bytes> sysex;
        Bytes partial;
        juce::uint8 runningStatus = 0;
    };

    //==============================================================================
    // Joins the parser's System Exclusive pieces: a piece that starts with a data byte continues
    // the one before it, and a message is whole once a piece ends in F7 or another message that
    // is not real-time follows. A joined message takes the place of its last piece.
    class Joiner
    {
    public:
        explicit Joiner (size_t maxPieceSize) : maxPiece (maxPieceSize) {}

        void take (const juce::MidiMessage& message)
        {
            const auto* raw = message.getRawData();
            const Bytes bytes (raw, raw + message.getRawDataSize());
            const auto stamp = message.getTimeStamp();

            fuzzCheck (! bytes.empty(), "no message is empty");

            if (bytes[0] >= 0xf8)
            {
                fuzzCheck (bytes.size() == 1, "a real-time message is one byte");
                messages.push_back ({ bytes, stamp });
                return;
            }

            if (bytes[0] == 0xf0 || bytes[0] < 0x80)
            {
                fuzzCheck (bytes.size() <= maxPiece, "no piece of a System Exclusive message exceeds the piece size");

                for (size_t i = 1; i < bytes.size(); ++i)
                    fuzzCheck (bytes[i] < 0x80 || (bytes[i] == 0xf7 && i + 1 == bytes.size()),
                               "a System Exclusive piece holds data bytes and at most a final F7");

                if (bytes[0] == 0xf0)
                    finishOpen();
                else
                    fuzzCheck (open.bytes.size() > 0, "a continuing piece follows an unfinished one");

                open.bytes.insert (open.bytes.end(), bytes.begin(), bytes.end());
                open.timeStamp = stamp;
                openPlace = messages.size();

                if (bytes.back() == 0xf7)
                    finishOpen();

                return;
            }

            finishOpen();
            messages.push_back ({ bytes, stamp });
        }

        std::vector<Message> messages;

    private:
        void finishOpen()
        {
            if (open.bytes.empty())
                return;

            messages.insert (messages.begin() + (std::ptrdiff_t) openPlace, open);
            open = {};
        }

        const size_t maxPiece;
        Message open { {}, 0.0 };
        size_t openPlace = 0;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input (data, size);

    // Small pieces, so that long messages come in many of them.
    const auto maxPieceSize = input.ConsumeIntegralInRange (1, 40);

    Joiner joiner ((size_t) juce::jmax (8, maxPieceSize));
    MidiByteStreamParser parser ([&joiner] (const juce::MidiMessage& m) { joiner.take (m); }, maxPieceSize);
    Model model;

    for (int pieceNumber = 0; input.remaining_bytes() > 0; ++pieceNumber)
    {
        // Each piece in a buffer of exactly its length, so that a read outside it is seen.
        const auto piece = input.ConsumeBytes<juce::uint8> (input.ConsumeIntegralInRange<size_t> (1, 64));
        const auto timeStamp = (double) pieceNumber;

        parser.push (piece.data(), (int) piece.size(), timeStamp);

        for (auto byte : piece)
            model.push (byte, timeStamp);
    }

    // A one-byte message after the stream ends whatever it left open in both.
    const juce::uint8 tuneRequest = 0xf6;
    parser.push (&tuneRequest, 1, -1.0);
    model.push (tuneRequest, -1.0);

    fuzzCheck (joiner.messages == model.messages, "the parser's messages are the model's");
    return 0;
}
