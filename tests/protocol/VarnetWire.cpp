/*
 * Test-side model of the Varnet wire format. It builds the command messages and the status reply,
 * and it recognises data messages by their fixed prefix and code 0x03. It unpacks their 7-bit
 * payloads so that rebuildImage can join them back into the image. describe turns a WireLog's
 * events into short lines that describeUpload and count build on.
 */
#include "VarnetWire.h"

#include <algorithm>

namespace varnetwire
{
    namespace
    {
        const Bytes prefix { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51 };

        bool isData (const Bytes& message)
        {
            // A data message needs the 7 prefix bytes, its code and the closing 0xf7, so a 9-byte
            // one has an empty payload.
            return message.size() >= 9 && std::equal (prefix.begin(), prefix.end(), message.begin())
                     && message[7] == 0x03 && message.back() == 0xf7;
        }

        Bytes payloadOf (const Bytes& message)
        {
            // Drops the prefix and code at the front and the 0xf7 at the end.
            return Bytes (message.begin() + 8, message.end() - 1);
        }
    }

    Bytes command (juce::uint8 code)
    {
        auto message = prefix;
        message.push_back (code);
        message.push_back (0xf7);
        return message;
    }

    Bytes statusReply()
    {
        return { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x03, 0xf7 };
    }

    Bytes unpack (const Bytes& packed)
    {
        Bytes bytes;

        // Each group of 8 starts with a byte holding the top bits of up to 7 following bytes, with
        // bit 6 for the first: header 0x40 then 0x05 gives 0x85. A short last group yields one
        // byte fewer than it has.
        for (size_t group = 0; group < packed.size(); group += 8)
            for (size_t i = 1; i < 8 && group + i < packed.size(); ++i)
                bytes.push_back ((juce::uint8) (packed[group + i] | (((packed[group] >> (7 - i)) & 1) << 7)));

        return bytes;
    }

    Bytes rebuildImage (const std::vector<Bytes>& sent)
    {
        Bytes image;

        for (auto& message : sent)
        {
            // Messages other than data are skipped, and payloads are joined in the order sent.
            if (isData (message))
            {
                const auto bytes = unpack (payloadOf (message));
                image.insert (image.end(), bytes.begin(), bytes.end());
            }
        }

        return image;
    }

    Bytes makeImage (size_t size, size_t firstSection)
    {
        Bytes image (size);
        // Needs size of at least 3. With firstSection 12 the count is 2, stored big-endian in
        // bytes 0 to 2.
        const auto count = firstSection / 3 - 2;
        image[0] = (juce::uint8) (count >> 16);
        image[1] = (juce::uint8) (count >> 8);
        image[2] = (juce::uint8) count;

        // Filler truncated to 8 bits: byte 3 is 122, and byte 4 is 159 with its top bit set.
        for (size_t i = 3; i < size; ++i)
            image[i] = (juce::uint8) (i * 37 + 11);

        return image;
    }

    std::vector<std::string> describe (const std::vector<WireLog::Event>& events)
    {
        std::vector<std::string> lines;

        for (auto& event : events)
        {
            // Pause kinds are tested first, and a sent message is matched as data before being
            // compared byte for byte with each command.
            if (event.kind == WireLog::Kind::sleep)
                lines.push_back ("sleep " + std::to_string (event.milliseconds));
            else if (event.kind == WireLog::Kind::wait)
                lines.push_back ("wait " + std::to_string (event.milliseconds));
            else if (event.kind == WireLog::Kind::waitUntilSent)
                lines.push_back ("waitUntilSent");
            else if (isData (event.bytes))
                lines.push_back ("data " + std::to_string (unpack (payloadOf (event.bytes)).size()));
            else if (event.bytes == command (0x00))
                lines.push_back ("UploadStart");
            else if (event.bytes == command (0x04))
                lines.push_back ("UploadEnd");
            else if (event.bytes == command (0x05))
                lines.push_back ("StatusQuery");
            else if (event.bytes == command (0x06))
                lines.push_back ("Confirm");
            else
                lines.push_back ("other");
        }

        return lines;
    }

    std::vector<std::string> describeUpload (const std::vector<WireLog::Event>& events)
    {
        auto lines = describe (events);
        const auto end = std::find (lines.begin(), lines.end(), "UploadEnd");
        // Keeps every line when no UploadEnd was seen.
        lines.erase (end == lines.end() ? end : end + 1, lines.end());
        return lines;
    }

    int count (const std::vector<WireLog::Event>& events, const std::string& line)
    {
        const auto lines = describe (events);
        return (int) std::count (lines.begin(), lines.end(), line);
    }
}
