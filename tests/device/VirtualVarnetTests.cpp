/*
 * Drives a VirtualVarnet through a VirtualVarnetRig: each test sends whole update messages over
 * the MIDI interface, then inspects the device's record of what it received, its state and rebuilt
 * image, and the bytes it sent back. Parameterised suites cover the seven-bit unpacking, the
 * verdict on complete and damaged uploads, and the order in which update messages are taken.
 * Single tests cover the built-in image, the image file, replies, reset, the log and wire timing.
 * Every test builds its own rig, so no state passes from one test to the next.
 */
#include "VirtualVarnetRig.h"

#include "app/BuiltInFirmwareDescriptor.h"

#include <gmock/gmock.h>

#include <regex>

using namespace talvion::test;
using Behaviour = VirtualVarnet::Behaviour;
using Kind = VirtualVarnet::MessageKind;

namespace
{
    // Copies the block into Bytes so that EXPECT_EQ can compare it with an expected vector and
    // print both on failure.
    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        const auto* data = static_cast<const juce::uint8*> (block.getData());
        return { data, data + block.getSize() };
    }

    // The way Talvion looks for the status reply: every byte read is compared with the next
    // expected one, and a byte that differs starts the match again from the beginning.
    int countRepliesFound (const Bytes& received)
    {
        const auto reply = statusReply();
        size_t matched = 0;
        int found = 0;

        for (const auto byte : received)
        {
            // A mismatch resets to zero without retrying the byte as the start of a new match, so
            // "F0 F0 00 6B …" finds nothing: the second F0 fails against 00, and the following 00
            // fails against F0.
            matched = byte == reply[matched] ? matched + 1 : 0;

            // Restarting after a full match lets replies that follow one another back to back
            // count separately, two in a row counting 2.
            if (matched == reply.size())
            {
                ++found;
                matched = 0;
            }
        }

        return found;
    }

    // Flattens the device's record into (kind, accepted) pairs in arrival order, so one EXPECT_EQ
    // checks a whole sequence of verdicts.
    std::vector<std::pair<Kind, bool>> kindsAndVerdicts (const VirtualVarnet& device)
    {
        std::vector<std::pair<Kind, bool>> result;

        for (const auto& m : device.getReceivedMessages())
            result.emplace_back (m.kind, m.accepted);

        return result;
    }
}

//==============================================================================
struct UnpackCase
{
    // The payload of a 0x03 data message as the device receives it, written out by hand rather
    // than produced by packSevenBit.
    Bytes packed;
    // The bytes the device must rebuild from packed.
    Bytes image;
};

class VirtualVarnetUnpacking  : public ::testing::TestWithParam<UnpackCase> {};

TEST_P (VirtualVarnetUnpacking, RebuildsTheImageBytesOfADataMessage)
{
    // The payload goes straight into varnetMessage rather than through uploadData, so these
    // vectors test the device's unpacking independently of the helper's packing.
    VirtualVarnetRig rig (Behaviour::varnet);
    rig.send (uploadStart());
    rig.send (varnetMessage (0x03, GetParam().packed));

    EXPECT_EQ (bytesOf (rig.device.getImage()), GetParam().image);
    ASSERT_EQ (rig.device.getReceivedMessages().size(), 2u);
    // Index 1 is the data message, after the start at index 0; it must report every rebuilt byte.
    EXPECT_EQ (rig.device.getReceivedMessages()[1].imageBytes, (int) GetParam().image.size());
}

// First case: the top-bit byte 0x52 has bits 6, 4 and 1 set, which fall on bytes 0, 2 and 5 of the
// group, giving 80 01 FF 00 7F 81 02. The last case shows that a packed 0x77 with its top bit
// becomes F7 inside the image without ending the message.
INSTANTIATE_TEST_SUITE_P (Vectors, VirtualVarnetUnpacking, ::testing::Values (
    UnpackCase { { 0x52, 0x00, 0x01, 0x7f, 0x00, 0x7f, 0x01, 0x02 }, { 0x80, 0x01, 0xff, 0x00, 0x7f, 0x81, 0x02 } },
    UnpackCase { { 0x40, 0x00 }, { 0x80 } },
    UnpackCase { { 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x60, 0x00, 0x01, 0x02, 0x03, 0x04 },
                 { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x80, 0x81, 0x02, 0x03, 0x04 } },
    UnpackCase { { 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77 }, { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xf7 } }));

TEST (VirtualVarnet, RebuildsTheWholeBuiltInImageFromTwelveByteChunks)
{
    const BuiltInFirmwareDescriptor firmware;
    VirtualVarnetRig rig (Behaviour::varnet);

    rig.send (uploadStart());

    // Twelve bytes per message, as Talvion sends them; jmin shortens the final chunk when the size
    // is not a multiple of 12.
    for (int sent = 0; sent < firmware.getSize(); sent += 12)
    {
        const auto n = juce::jmin (12, firmware.getSize() - sent);
        const auto* chunk = firmware.getData() + sent;
        rig.send (uploadData (Bytes (chunk, chunk + n)));
    }

    rig.send (uploadEnd());

    const auto image = rig.device.getImage();
    ASSERT_EQ ((int) image.getSize(), firmware.getSize());
    EXPECT_EQ (std::memcmp (image.getData(), firmware.getData(), image.getSize()), 0);
    // One data message per started twelve bytes, so 30 bytes would give (30 + 11) / 12 = 3.
    EXPECT_EQ (rig.device.getNumAccepted (Kind::uploadData), (firmware.getSize() + 11) / 12);
    // With the whole image received, uploadEnd alone takes the device to burnt, with no status
    // query or confirm sent.
    EXPECT_EQ (rig.device.getState(), VirtualVarnet::State::burnt);
}

//==============================================================================
namespace
{
    // Thirty image bytes with their top bits mixed, sent as Talvion sends them: 12, 12 and 6.
    Bytes smallImage()
    {
        Bytes image;

        // The uint8 cast wraps: 0x81, 0xA6, 0xCB, 0xF0, then 0x115 becomes 0x15, so top bits both
        // set and clear appear.
        for (int i = 0; i < 30; ++i)
            image.push_back ((juce::uint8) (i * 37 + 0x81));

        return image;
    }

    Bytes slice (const Bytes& image, size_t start, size_t end)
    {
        // Half-open range: slice (image, 24, 30) holds bytes 24 to 29.
        return { image.begin() + (std::ptrdiff_t) start, image.begin() + (std::ptrdiff_t) end };
    }

    Bytes withByteChanged (Bytes image, size_t index)
    {
        // Flipping bit 6 changes the byte while leaving its top bit, and so the packing's top-bit
        // byte, as it was.
        image[index] ^= 0x40;
        return image;
    }
}

struct VerdictCase
{
    const char* name;
    Behaviour behaviour;
    std::vector<Bytes> chunks;
    bool accepted;
};

// Google Test prints the case by its name instead of a dump of its bytes.
void PrintTo (const VerdictCase& testCase, std::ostream* os)     { *os << testCase.name; }

class VirtualVarnetVerdict  : public ::testing::TestWithParam<VerdictCase> {};

TEST_P (VirtualVarnetVerdict, AnswersTheStatusReplyOnlyForTheExpectedImageWhole)
{
    // The device expects the thirty-byte small image here instead of the built-in one.
    VirtualVarnetRig rig (GetParam().behaviour, 0.0, {}, imageOf (smallImage()));

    rig.send (uploadStart());

    for (const auto& chunk : GetParam().chunks)
        rig.send (uploadData (chunk));

    rig.send (uploadEnd());
    rig.send (statusQuery());
    const auto firstAnswer = readUntilQuiet (rig.midi);
    rig.send (confirm());
    rig.send (statusQuery());
    // Asking again after a confirm checks that the answer stays the same, whether it is the status
    // reply or the refusal.
    const auto secondAnswer = readUntilQuiet (rig.midi);

    const auto expectedAnswer = GetParam().accepted ? statusReply() : refusalReply();
    EXPECT_EQ (firstAnswer, expectedAnswer);
    EXPECT_EQ (secondAnswer, expectedAnswer);

    // Talvion's search for the reply must find it exactly when the image was accepted.
    EXPECT_EQ (countRepliesFound (firstAnswer), GetParam().accepted ? 1 : 0);
    // A confirm is taken only after an accepted image; after a refusal it is rejected.
    EXPECT_EQ (rig.device.getNumAccepted (Kind::confirm), GetParam().accepted ? 1 : 0);
    EXPECT_EQ (rig.device.getState(), GetParam().accepted ? VirtualVarnet::State::confirmed
                                                          : VirtualVarnet::State::refused);
}

// InOtherChunks shows that the verdict rests on the rebuilt bytes, not on the chunk boundaries.
// OneByteTooMany sends 31 bytes, and NothingSent leaves an empty image against the 30 expected.
INSTANTIATE_TEST_SUITE_P (Uploads, VirtualVarnetVerdict, ::testing::Values (
    VerdictCase { "Whole", Behaviour::varnet,
                  { slice (smallImage(), 0, 12), slice (smallImage(), 12, 24), slice (smallImage(), 24, 30) }, true },
    VerdictCase { "InOtherChunks", Behaviour::varnet,
                  { slice (smallImage(), 0, 7), slice (smallImage(), 7, 19), slice (smallImage(), 19, 30) }, true },
    VerdictCase { "MiddleChunkLost", Behaviour::varnet,
                  { slice (smallImage(), 0, 12), slice (smallImage(), 24, 30) }, false },
    VerdictCase { "LastChunkLost", Behaviour::varnet,
                  { slice (smallImage(), 0, 12), slice (smallImage(), 12, 24) }, false },
    VerdictCase { "FirstChunkLost", Behaviour::varnet,
                  { slice (smallImage(), 12, 24), slice (smallImage(), 24, 30) }, false },
    VerdictCase { "ChunkRepeated", Behaviour::varnet,
                  { slice (smallImage(), 0, 12), slice (smallImage(), 12, 24), slice (smallImage(), 12, 24),
                    slice (smallImage(), 24, 30) }, false },
    VerdictCase { "ChunksSwapped", Behaviour::varnet,
                  { slice (smallImage(), 12, 24), slice (smallImage(), 0, 12), slice (smallImage(), 24, 30) }, false },
    VerdictCase { "OneByteChanged", Behaviour::varnet,
                  { slice (smallImage(), 0, 12), slice (withByteChanged (smallImage(), 17), 12, 24),
                    slice (smallImage(), 24, 30) }, false },
    VerdictCase { "OneByteTooMany", Behaviour::varnet,
                  { slice (smallImage(), 0, 12), slice (smallImage(), 12, 24), slice (smallImage(), 24, 30), { 0 } }, false },
    VerdictCase { "NothingSent", Behaviour::varnet, {}, false },
    VerdictCase { "WholeToARefusingDevice", Behaviour::refusing,
                  { slice (smallImage(), 0, 12), slice (smallImage(), 12, 24), slice (smallImage(), 24, 30) }, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

struct BuiltInCase
{
    const char* name;
    Behaviour behaviour;
    // The chunk index the test skips when sending; -1 sends every chunk.
    int chunkLeftOut;       // by the sender, or -1
    // The chunk whose twelve bytes the rebuilt image lacks, whether the sender left it out or the
    // device dropped it.
    int chunkLost;          // what the device rebuilds lacks this chunk, or -1
};

void PrintTo (const BuiltInCase& testCase, std::ostream* os)     { *os << testCase.name; }

class VirtualVarnetBuiltIn  : public ::testing::TestWithParam<BuiltInCase> {};

TEST_P (VirtualVarnetBuiltIn, ExpectsTheBuiltInImageUnlessGivenAnother)
{
    const BuiltInFirmwareDescriptor firmware;
    // First confirms that the device's built-in image is byte for byte the firmware the
    // application ships.
    const auto builtIn = VirtualVarnet::getBuiltInImage();
    ASSERT_EQ ((int) builtIn.getSize(), firmware.getSize());
    EXPECT_EQ (std::memcmp (builtIn.getData(), firmware.getData(), builtIn.getSize()), 0);

    VirtualVarnetRig rig (GetParam().behaviour);
    rig.send (uploadStart());

    for (int chunk = 0; chunk * 12 < firmware.getSize(); ++chunk)
    {
        const auto* data = firmware.getData() + chunk * 12;
        const auto n = juce::jmin (12, firmware.getSize() - chunk * 12);

        if (chunk != GetParam().chunkLeftOut)
            rig.send (uploadData (Bytes (data, data + n)));
    }

    rig.send (uploadEnd());
    rig.send (statusQuery());

    Bytes expectedImage (firmware.getData(), firmware.getData() + firmware.getSize());

    // The expected image is the firmware with that chunk's twelve bytes cut out, the same bytes
    // the device never rebuilt.
    if (GetParam().chunkLost >= 0)
        expectedImage.erase (expectedImage.begin() + GetParam().chunkLost * 12, expectedImage.begin() + GetParam().chunkLost * 12 + 12);

    const auto whole = GetParam().chunkLost < 0;
    EXPECT_EQ (readUntilQuiet (rig.midi), whole ? statusReply() : refusalReply());
    EXPECT_TRUE (bytesOf (rig.device.getImage()) == expectedImage);
    EXPECT_EQ (rig.device.getState(), whole ? VirtualVarnet::State::burnt : VirtualVarnet::State::refused);
}

// The image is 41,990 data messages long.
INSTANTIATE_TEST_SUITE_P (Uploads, VirtualVarnetBuiltIn, ::testing::Values (
    BuiltInCase { "Whole", Behaviour::varnet, -1, -1 },
    BuiltInCase { "OneDataMessageLeftOut", Behaviour::varnet, 20834, 20834 },
    BuiltInCase { "LastDataMessageLeftOut", Behaviour::varnet, 41989, 41989 },
    BuiltInCase { "OneDataMessageLostByALossyDevice", Behaviour::lossy, -1, VirtualVarnet::lostDataMessage - 1 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (VirtualVarnet, JudgesEachUploadAfreshAndWritesWhatItRebuiltToItsImageFile)
{
    const juce::TemporaryFile imageFile ("bin");
    // Known text in the file shows whether and when the device overwrote it.
    imageFile.getFile().replaceWithText ("an earlier image");
    const auto readImageFile = [&]
    {
        juce::MemoryBlock block;
        imageFile.getFile().loadFileAsData (block);
        return bytesOf (block);
    };

    const auto image = smallImage();
    // The refused upload below lacks the middle chunk, bytes 12 to 23.
    VirtualVarnetRig rig (Behaviour::varnet, 0.0, {}, imageOf (image), imageFile.getFile());

    for (const auto& message : { uploadStart(), uploadData (slice (image, 0, 12)), uploadData (slice (image, 24, 30)) })
        rig.send (message);

    EXPECT_EQ (imageFile.getFile().loadFileAsString(), "an earlier image") << "the file is written when the upload ends";

    rig.send (uploadEnd());
    rig.send (statusQuery());
    EXPECT_EQ (readUntilQuiet (rig.midi), refusalReply());

    // The refused image is still written: bytes 0 to 11 followed by 24 to 29, eighteen in all.
    Bytes damaged = slice (image, 0, 12);
    damaged.insert (damaged.end(), image.begin() + 24, image.end());
    EXPECT_EQ (readImageFile(), damaged);

    // A second upload on the same rig must be judged on its own bytes, not on the earlier refusal.
    for (const auto& message : { uploadStart(), uploadData (slice (image, 0, 12)), uploadData (slice (image, 12, 24)),
                                 uploadData (slice (image, 24, 30)), uploadEnd(), statusQuery(), confirm() })
        rig.send (message);

    EXPECT_EQ (readUntilQuiet (rig.midi), statusReply());
    EXPECT_EQ (readImageFile(), image);
    EXPECT_EQ (rig.device.getState(), VirtualVarnet::State::confirmed);
}

//==============================================================================
struct OrderCase
{
    const char* name;
    std::vector<Bytes> messages;
    // One entry per message sent, in order; each entry says whether the device took that message.
    std::vector<std::pair<Kind, bool>> verdicts;
    VirtualVarnet::State finalState;
    // Serves both as the image the device expects and as the image it must hold at the end.
    Bytes image;
};

class VirtualVarnetOrder  : public ::testing::TestWithParam<OrderCase> {};

TEST_P (VirtualVarnetOrder, TakesTheUpdateMessagesOnlyInTheirOrder)
{
    // The silent behaviour sends no replies, so only the verdicts and the rebuilt image are under
    // test.
    VirtualVarnetRig rig (Behaviour::silent, 0.0, {}, imageOf (GetParam().image));

    for (const auto& message : GetParam().messages)
        rig.send (message);

    EXPECT_EQ (kindsAndVerdicts (rig.device), GetParam().verdicts);
    EXPECT_EQ (rig.device.getState(), GetParam().finalState);
    EXPECT_EQ (bytesOf (rig.device.getImage()), GetParam().image);
}

// In DataAfterEnd, a confirm is taken straight after the end with no query, and the second confirm
// is rejected. In EndAndQueryAndConfirmTooEarly, a query or confirm is still rejected while
// uploading. InOrder's 0x83 travels packed as 40 03.
INSTANTIATE_TEST_SUITE_P (Sequences, VirtualVarnetOrder, ::testing::Values (
    OrderCase { "InOrder",
                { uploadStart(), uploadData ({ 1, 2 }), uploadData ({ 0x83 }), uploadEnd(), statusQuery(), confirm() },
                { { Kind::uploadStart, true }, { Kind::uploadData, true }, { Kind::uploadData, true },
                  { Kind::uploadEnd, true }, { Kind::statusQuery, true }, { Kind::confirm, true } },
                VirtualVarnet::State::confirmed, { 1, 2, 0x83 } },
    OrderCase { "DataBeforeStart",
                { uploadData ({ 9 }), uploadStart(), uploadData ({ 5 }) },
                { { Kind::uploadData, false }, { Kind::uploadStart, true }, { Kind::uploadData, true } },
                VirtualVarnet::State::uploading, { 5 } },
    OrderCase { "EndAndQueryAndConfirmTooEarly",
                { uploadEnd(), statusQuery(), confirm(), uploadStart(), statusQuery(), confirm() },
                { { Kind::uploadEnd, false }, { Kind::statusQuery, false }, { Kind::confirm, false },
                  { Kind::uploadStart, true }, { Kind::statusQuery, false }, { Kind::confirm, false } },
                VirtualVarnet::State::uploading, {} },
    OrderCase { "DataAfterEnd",
                { uploadStart(), uploadData ({ 7 }), uploadEnd(), uploadData ({ 8 }), confirm(), confirm() },
                { { Kind::uploadStart, true }, { Kind::uploadData, true }, { Kind::uploadEnd, true },
                  { Kind::uploadData, false }, { Kind::confirm, true }, { Kind::confirm, false } },
                VirtualVarnet::State::confirmed, { 7 } },
    OrderCase { "ANewStartBeginsAFreshImage",
                { uploadStart(), uploadData ({ 1 }), uploadEnd(), uploadStart(), uploadData ({ 2 }) },
                { { Kind::uploadStart, true }, { Kind::uploadData, true }, { Kind::uploadEnd, true },
                  { Kind::uploadStart, true }, { Kind::uploadData, true } },
                VirtualVarnet::State::uploading, { 2 } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (VirtualVarnet, AnswersStatusQueriesOnlyOnceTheUploadHasEnded)
{
    // The query before the start and the one during the upload must go unanswered.
    VirtualVarnetRig rig (Behaviour::varnet, 0.0, {}, imageOf ({ 1, 2, 3 }));

    rig.send (statusQuery());
    rig.send (uploadStart());
    rig.send (uploadData ({ 1, 2, 3 }));
    rig.send (statusQuery());
    EXPECT_TRUE (readUntilQuiet (rig.midi, 50).empty());
    // Nothing was sent, not merely nothing read yet.
    EXPECT_EQ (rig.device.getNumMessagesSent(), 0);

    rig.send (uploadEnd());
    rig.send (statusQuery());
    EXPECT_EQ (readUntilQuiet (rig.midi), statusReply());

    rig.send (confirm());
    rig.send (statusQuery());
    EXPECT_EQ (readUntilQuiet (rig.midi), statusReply());
    // Two queries after the end, two replies; the confirm between them produces no message of its
    // own.
    EXPECT_EQ (rig.device.getNumMessagesSent(), 2);
}

TEST (VirtualVarnet, SilentTakesTheUpdateButNeverAnswers)
{
    VirtualVarnetRig rig (Behaviour::silent);

    for (const auto& message : { uploadStart(), uploadData ({ 0xaa }), uploadEnd(), statusQuery(), statusQuery() })
        rig.send (message);

    EXPECT_TRUE (readUntilQuiet (rig.midi, 100).empty());
    EXPECT_EQ (rig.device.getNumMessagesSent(), 0);
    // Silent still takes both queries; it only withholds the answers.
    EXPECT_EQ (rig.device.getNumAccepted (Kind::statusQuery), 2);
    EXPECT_EQ (bytesOf (rig.device.getImage()), Bytes ({ 0xaa }));
}

TEST (VirtualVarnet, NoisySendsAnUnrelatedMessageBeforeEachReply)
{
    // An empty expected image, so a start followed straight by an end counts as whole and both
    // queries are answered.
    VirtualVarnetRig rig (Behaviour::noisy, 0.0, {}, imageOf ({}));

    for (const auto& message : { uploadStart(), uploadEnd(), statusQuery(), statusQuery() })
        rig.send (message);

    const auto received = readUntilQuiet (rig.midi);
    const auto reply = statusReply();

    // Two replies, each preceded by one unrelated message.
    EXPECT_EQ (rig.device.getNumMessagesSent(), 4);
    ASSERT_GT (received.size(), 2 * reply.size());
    EXPECT_NE (received.front(), 0xf7);
    // The received bytes start with the noise and end with a reply.
    EXPECT_FALSE (std::equal (reply.begin(), reply.end(), received.begin()));
    EXPECT_TRUE (std::equal (reply.rbegin(), reply.rend(), received.rbegin()));
    // The noise must not keep Talvion's byte-by-byte search from finding either reply.
    EXPECT_EQ (countRepliesFound (received), 2);
}

TEST (VirtualVarnet, KeepsAnyOtherMessageAsItCameAndDoesNotAnswerIt)
{
    VirtualVarnetRig rig (Behaviour::varnet);
    const Bytes generic1 { 0xf0, 0x01, 0x02, 0x03, 0xf7 };
    // Shares the status reply's prefix and code 05 but carries different bytes, so it must not be
    // taken as a status query.
    const Bytes generic2 { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x01, 0xf7 };
    const Bytes unknownCode = varnetMessage (0x09);

    for (const auto& message : { generic1, generic2, unknownCode })
        rig.send (message);

    const auto others = rig.device.getOtherMessages();
    ASSERT_EQ (others.size(), 3);
    EXPECT_EQ (bytesOf (others[0]), generic1);
    EXPECT_EQ (bytesOf (others[1]), generic2);
    EXPECT_EQ (bytesOf (others[2]), unknownCode);
    EXPECT_EQ (rig.device.getNumAccepted (Kind::other), 3);
    // None of these messages starts an update.
    EXPECT_EQ (rig.device.getState(), VirtualVarnet::State::idle);
    EXPECT_TRUE (readUntilQuiet (rig.midi, 50).empty());
}

TEST (VirtualVarnet, ResetForgetsTheUpdate)
{
    VirtualVarnetRig rig (Behaviour::varnet, 0.0, {}, imageOf ({ 1 }));

    // The trailing message is an unrelated one, so that reset also has to clear the list of other
    // messages.
    for (const auto& message : { uploadStart(), uploadData ({ 1 }), uploadEnd(), statusQuery(), Bytes { 0xf0, 0x01, 0xf7 } })
        rig.send (message);

    EXPECT_EQ (readUntilQuiet (rig.midi), statusReply());
    rig.device.reset();

    EXPECT_EQ (rig.device.getState(), VirtualVarnet::State::idle);
    EXPECT_EQ (rig.device.getImage().getSize(), 0u);
    EXPECT_TRUE (rig.device.getReceivedMessages().empty());
    EXPECT_TRUE (rig.device.getOtherMessages().isEmpty());
    EXPECT_EQ (rig.device.getNumMessagesSent(), 0);

    rig.send (statusQuery());
    // After a reset the device is idle again, so a query goes unanswered just as before any
    // upload.
    EXPECT_TRUE (readUntilQuiet (rig.midi, 50).empty());
}

//==============================================================================
TEST (VirtualVarnet, AppendsOneLinePerMessageToItsLog)
{
    const juce::TemporaryFile logFile ("log");
    // The earlier line must survive, showing that the log is appended to rather than replaced.
    logFile.getFile().replaceWithText ("earlier line\n");

    {
        // The rig lives only in this block, so the log is read after the rig and its device are
        // gone.
        VirtualVarnetRig rig (Behaviour::varnet, 0.0, logFile.getFile(), imageOf ({ 0x80 }));

        for (const auto& message : { uploadStart(), uploadData ({ 0x80 }), uploadEnd(), statusQuery() })
            rig.send (message);

        EXPECT_EQ (readUntilQuiet (rig.midi), statusReply());
    }

    juce::StringArray lines;
    lines.addLines (logFile.getFile().loadFileAsString());
    lines.removeEmptyStrings();

    // The earlier line, four received messages and one sent reply.
    ASSERT_EQ (lines.size(), 6) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "earlier line");

    // A time, a direction, then each byte as two upper-case hex digits.
    const std::regex format ("(\\d+) (rx|tx)( [0-9A-F]{2})+");
    const char* expected[] = { "rx F0 00 6B 2D 7F 55 51 00 F7",
                               "rx F0 00 6B 2D 7F 55 51 03 40 00 F7",
                               "rx F0 00 6B 2D 7F 55 51 04 F7",
                               "rx F0 00 6B 2D 7F 55 51 05 F7",
                               "tx F0 00 6B 2D 7F 55 51 05 00 00 03 F7" };
    juce::int64 previousTime = 0;

    for (int i = 1; i < lines.size(); ++i)
    {
        EXPECT_TRUE (std::regex_match (lines[i].toStdString(), format)) << lines[i];
        // The data message shows the image byte 0x80 packed as 40 00.
        EXPECT_EQ (lines[i].fromFirstOccurrenceOf (" ", false, false), expected[i - 1]);

        const auto time = lines[i].upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
        EXPECT_GE (time, previousTime);
        // Times never go backwards and stay below ten seconds.
        EXPECT_LT (time, 10000);
        previousTime = time;
    }
}

TEST (VirtualVarnet, AWaitUntilSentReturnsOnceTheLastMessageHasCrossedTheWire)
{
    // 200 bytes take 20 ms on this wire; the send returns as soon as the message before is over.
    VirtualVarnetRig rig (Behaviour::varnet, 10000.0);
    // Eight header bytes, 191 payload bytes and F7 make 200, which at 10000 bytes per second take
    // 20 ms.
    const auto message = varnetMessage (0x7e, Bytes (191, 0x11));
    ASSERT_EQ (message.size(), 200u);

    rig.send (uploadStart());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.send (message);
    EXPECT_TRUE (rig.midi.waitUntilSent());

    // Allows half a millisecond for timer rounding.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 20.0 - 0.5);
}

TEST (VirtualVarnet, TakesAsLongAsItsWireWouldToReceive)
{
    constexpr int numMessages = 100;
    const auto message = uploadData (Bytes (12, 0x55));
    // Eight header bytes, then 1 + 7 and 1 + 5 for the two packed groups, then F7: 23 bytes.
    ASSERT_EQ (message.size(), 23u);

    VirtualVarnetRig rig (Behaviour::varnet, 100000.0);
    rig.send (uploadStart());
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < numMessages; ++i)
        rig.send (message);

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // 100 × 23 bytes at 100000 bytes per second: 23 ms.
    const auto wireTime = numMessages * 23 * 1000.0 / 100000.0;

    // Never faster than the wire. A rate taken in the wrong unit would take a thousand times the
    // wire's time, far more than a loaded machine adds.
    EXPECT_GE (elapsed, wireTime - 0.5);
    EXPECT_LT (elapsed, wireTime + 5000.0);

    const auto received = rig.device.getReceivedMessages();
    // The data messages plus the start sent before the clock began.
    ASSERT_EQ (received.size(), (size_t) numMessages + 1);
    // The device's own timestamps, from the start message to the last data message, must span at
    // least the wire time too.
    EXPECT_GE (received.back().timeMs - received.front().timeMs, wireTime - 0.5);
}
