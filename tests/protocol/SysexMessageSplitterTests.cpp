// The split of a firmware file into the messages that the generic upload sends. Inputs that the
// fuzz target (tests/fuzz/FirmwareFileFuzzer.cpp) finds at fault join the table.
#include "protocol/SysexMessageSplitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Drains a splitter over the file into a list of messages; an empty file is passed as a null
    // pointer with length 0.
    std::vector<Bytes> split (const Bytes& file)
    {
        SysexMessageSplitter splitter (file.empty() ? nullptr : file.data(), (int) file.size());
        std::vector<Bytes> messages;
        const juce::uint8* start = nullptr;
        int length = 0;

        // Each call reports the next piece through start and length; the loop ends when the
        // splitter returns false.
        while (splitter.getNextMessage (start, length))
            messages.emplace_back (start, start + length);

        return messages;
    }

    //==============================================================================
    struct SplitCase
    {
        const char* name;
        Bytes file;
        // Whether isClean() must report the file as made only of complete messages.
        bool clean;
        std::vector<Bytes> messages;
    };

    class SysexSplitTest  : public ::testing::TestWithParam<SplitCase> {};
}

//==============================================================================
TEST_P (SysexSplitTest, AcceptsOnlyCompleteMessagesAndHandsOutEveryByte)
{
    const auto& c = GetParam();

    // A fresh splitter is used, so isClean() is judged before any getNextMessage call.
    EXPECT_EQ (SysexMessageSplitter (c.file.empty() ? nullptr : c.file.data(), (int) c.file.size()).isClean(), c.clean);
    EXPECT_EQ (split (c.file), c.messages);
}

// Unclean files are still handed out in full: every byte appears in exactly one piece, so in
// byteAfterTheLastEnd the 0x42 after the last F7 forms a one-byte piece, and a real-time byte or a
// second F0 inside a message stays in that message.
INSTANTIATE_TEST_SUITE_P (Files, SysexSplitTest, ::testing::Values (
    SplitCase { "threeMessages", { 0xf0, 0x01, 0xf7, 0xf0, 0xf7, 0xf0, 0x7f, 0x00, 0xf7 }, true,
                { { 0xf0, 0x01, 0xf7 }, { 0xf0, 0xf7 }, { 0xf0, 0x7f, 0x00, 0xf7 } } },
    SplitCase { "empty", {}, false, {} },
    SplitCase { "startWithoutEnd", { 0xf0, 0x01, 0x02 }, false, { { 0xf0, 0x01, 0x02 } } },
    SplitCase { "endAlone", { 0xf7 }, false, { { 0xf7 } } },
    SplitCase { "realTimeByteInside", { 0xf0, 0x01, 0xf8, 0x02, 0xf7 }, false, { { 0xf0, 0x01, 0xf8, 0x02, 0xf7 } } },
    SplitCase { "byteAfterTheLastEnd", { 0xf0, 0xf7, 0x42 }, false, { { 0xf0, 0xf7 }, { 0x42 } } },
    SplitCase { "startInsideAMessage", { 0xf0, 0x01, 0xf0, 0x02, 0xf7 }, false, { { 0xf0, 0x01, 0xf0, 0x02, 0xf7 } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
