/*
 * Tests of the basic upload, driven through a recording device interface and virtual timing that
 * both write into one WireLog, so a run's sends and pauses can be compared line by line. Each test
 * builds the protocol over an image of whole F0 … F7 messages, runs its thread to the end while
 * pumping the message loop, and then checks the log, the progress values, the final text, and
 * whether the device interface was disabled during the run and enabled again. Parameterised suites
 * cover failing sends or waits and damaged files.
 */
#include "ProgressRecorder.h"
#include "RecordingInterface.h"
#include "TestFirmware.h"
#include "VirtualTiming.h"
#include "protocol/BasicSysexProtocolClass.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    const juce::String invalidFileText ("Error: the firmware file is not a valid sysex file - nothing was sent");
    const juce::String errorText ("Error during update - please try again");

    /** A complete message of the given length, F0 ... F7, with a recognisable filling. */
    Bytes sysex (size_t length, juce::uint8 seed)
    {
        // The length must be at least 2: front and back take the F0 and F7, and on an empty vector
        // they would be undefined.
        Bytes message (length);
        message.front() = 0xf0;
        message.back() = 0xf7;

        // Masking with 0x7f keeps every filling byte a data byte; for example, sysex (5, 9) gives
        // F0 0A 0B 0C F7.
        for (size_t i = 1; i + 1 < length; ++i)
            message[i] = (juce::uint8) ((seed + i) & 0x7f);

        return message;
    }

    Bytes concatenate (std::initializer_list<Bytes> parts)
    {
        Bytes all;

        for (auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    }

    //==============================================================================
    class BasicSysexProtocolTest  : public ::testing::Test
    {
    protected:
        void create (Bytes image)
        {
            firmware = std::make_unique<TestFirmware> (std::move (image));
            protocol = std::make_unique<BasicSysexProtocolClass> (&device, firmware.get(), timing);
            // The timing is given the protocol only once it exists. The recorder is attached in
            // create, before any run starts, so it sees every notification.
            timing.watch (protocol.get());
            recorder = std::make_unique<ProgressRecorder> (*protocol);
        }

        void runToEnd()
        {
            protocol->startUpdate();
            // The run happens on the protocol's own thread, while its notifications need the
            // message loop on this one. The extra 20 ms lets notifications posted at the very end
            // arrive before the checks.
            ASSERT_TRUE (talvion::test::runMessageLoopUntil ([this] { return ! protocol->isThreadRunning(); }));
            talvion::test::runMessageLoopFor (20);
        }

        /** "sent N" for every message, "sleep N" for every pause, "waitUntilSent" when asked. */
        std::vector<std::string> describe() const
        {
            std::vector<std::string> lines;

            for (auto& event : log.getEvents())
            {
                switch (event.kind)
                {
                    case WireLog::Kind::sent:           lines.push_back ("sent " + std::to_string (event.bytes.size())); break;
                    case WireLog::Kind::sleep:          lines.push_back ("sleep " + std::to_string (event.milliseconds)); break;
                    case WireLog::Kind::wait:           lines.push_back ("wait " + std::to_string (event.milliseconds)); break;
                    case WireLog::Kind::waitUntilSent:  lines.push_back ("waitUntilSent"); break;
                }
            }

            return lines;
        }

        // Members are built in declaration order, so the log exists before the timing and device
        // that take it. They are destroyed in reverse, so the recorder and protocol go before the
        // firmware and device they point at.
        WireLog log { true };
        VirtualTiming timing { log };
        RecordingInterface device { log };
        std::unique_ptr<FirmwareDescriptor> firmware;
        std::unique_ptr<BasicSysexProtocolClass> protocol;
        std::unique_ptr<ProgressRecorder> recorder;
    };
}

//==============================================================================
TEST_F (BasicSysexProtocolTest, SendsEachMessageWholeWithAPauseAfterEveryOne)
{
    const auto first = sysex (10, 1), second = sysex (20, 2), third = sysex (70, 3);
    create (concatenate ({ first, second, third }));
    runToEnd();

    EXPECT_EQ (describe(), (std::vector<std::string> { "sent 10", "sleep 300", "sent 20", "sleep 300", "sent 70", "sleep 300" }));
    EXPECT_EQ (log.getSentMessages(), (std::vector<Bytes> { first, second, third }));
    // Progress is the share of the image's bytes sent so far: 10, 30 and 100 of 100 bytes give
    // 0.10, 0.30 and 1.00.
    EXPECT_EQ (recorder->getValuesFromOtherThreads(), (std::vector<double> { 0.10, 0.30, 1.00 }));

    for (auto& notification : recorder->getNotifications())
        ASSERT_EQ (notification.source, protocol.get());

    EXPECT_EQ (protocol->getMessage(), "Update completed");
    EXPECT_EQ (recorder->getNotifications().back().message, "Update completed");
    EXPECT_TRUE (device.isEnabled());
    EXPECT_EQ (device.getEnablementHistory(), (std::vector<bool> { false, true })) << "disabled while it runs";
}

TEST_F (BasicSysexProtocolTest, EachPauseStartsOnceTheDeviceHasTheMessage)
{
    create (concatenate ({ sysex (10, 1), sysex (20, 2) }));
    device.logWaitsUntilSent = true;
    runToEnd();

    // With logWaitsUntilSent, the device logs each waitUntilSent call, showing that every pause
    // follows that wait and not just the send.
    EXPECT_EQ (describe(), (std::vector<std::string> { "sent 10", "waitUntilSent", "sleep 300", "sent 20", "waitUntilSent", "sleep 300" }));
}

struct BasicFailureCase
{
    const char* name;
    // These are zero-based indexes of the first send, or the first wait until sent, that fails; -1
    // lets every call succeed. The done field holds the expected describe() lines, without
    // waitUntilSent, since these runs do not log it.
    int failingSend, failingWait;
    std::vector<std::string> done;
};

class BasicSysexFailedSendTest  : public BasicSysexProtocolTest,
                                  public ::testing::WithParamInterface<BasicFailureCase>
{
};

TEST_P (BasicSysexFailedSendTest, EndsInTheErrorTextAndLetsTheUserPickTheDeviceAgain)
{
    const auto image = concatenate ({ sysex (10, 1), sysex (20, 2), sysex (70, 3) });
    create (image);
    device.failSendsFrom (GetParam().failingSend);
    device.failWaitsUntilSentFrom (GetParam().failingWait);
    runToEnd();

    // For example, with failingWait 0 the first message goes out and its wait fails, so "sent 10"
    // has no sleep after it.
    EXPECT_EQ (describe(), GetParam().done) << "nothing goes out after the failure, and no pause follows it";
    EXPECT_EQ (protocol->getProgress(), 0.0);
    EXPECT_EQ (protocol->getMessage(), errorText);
    EXPECT_EQ (recorder->getNotifications().back().message, errorText);
    EXPECT_TRUE (device.isEnabled());

    // With the device back, the next run sends the whole image.
    device.failSendsFrom (-1);
    // Resetting both failure indexes to -1 makes the same fixture usable for a clean second run.
    device.failWaitsUntilSentFrom (-1);
    const auto sentBefore = log.getSentMessages().size();
    runToEnd();
    EXPECT_EQ (log.getSentMessages().size(), sentBefore + 3);
    EXPECT_EQ (protocol->getMessage(), "Update completed");
}

INSTANTIATE_TEST_SUITE_P (Failures, BasicSysexFailedSendTest, ::testing::Values (
    BasicFailureCase { "firstSend", 0, -1, {} },
    BasicFailureCase { "lastSend", 2, -1, { "sent 10", "sleep 300", "sent 20", "sleep 300" } },
    BasicFailureCase { "firstWait", -1, 0, { "sent 10" } },
    BasicFailureCase { "secondWait", -1, 1, { "sent 10", "sleep 300", "sent 20" } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (BasicSysexProtocolTest, ASingleMessageIsSentOnce)
{
    const auto only = sysex (5, 9);
    create (only);
    runToEnd();

    EXPECT_EQ (log.getSentMessages(), (std::vector<Bytes> { only }));
    EXPECT_EQ (protocol->getProgress(), 1.0);
    EXPECT_EQ (protocol->getMessage(), "Update completed");
}

TEST_F (BasicSysexProtocolTest, AnAbortBeforeTheFirstMessageSendsNothing)
{
    create (concatenate ({ sysex (10, 1), sysex (20, 2) }));

    // Run on this thread, so that the abort is certain to come first.
    protocol->signalThreadShouldExit();
    // Calling run directly on this thread, with the exit flag already set, means the abort is seen
    // before the first send. The text then stays at its starting value.
    protocol->run();
    talvion::test::runMessageLoopFor (20);

    EXPECT_TRUE (log.getSentMessages().empty());
    EXPECT_TRUE (device.getEnablementHistory().empty()) << "the interface is never disabled";
    EXPECT_EQ (protocol->getMessage(), "Uploading firmware");
}

TEST_F (BasicSysexProtocolTest, AnAbortAfterAMessageLeavesTextAndInterfaceAsTheyWere)
{
    create (concatenate ({ sysex (10, 1), sysex (20, 2), sysex (70, 3) }));
    // The hook signals exit from inside the first send, so the run stops after it with progress
    // 0.10, which is 10 of 100 bytes. The interface is left disabled.
    device.onSend = [this] (const Bytes&) { protocol->signalThreadShouldExit(); };
    runToEnd();

    EXPECT_EQ (log.getSentMessages().size(), 1u);
    EXPECT_EQ (protocol->getProgress(), 0.10);
    EXPECT_EQ (protocol->getMessage(), "Uploading firmware");
    EXPECT_FALSE (device.isEnabled());
}

TEST_F (BasicSysexProtocolTest, StartingAgainAfterCompletionSendsTheImageAgain)
{
    const auto image = concatenate ({ sysex (10, 1), sysex (20, 2) });
    create (image);
    runToEnd();
    runToEnd();

    EXPECT_EQ (log.getSentMessages().size(), 4u);
    // With 10 and 20 bytes, the first message is 10 of 30 bytes, recorded as 0.33. The second run
    // repeats the same values from the start.
    EXPECT_EQ (recorder->getValuesFromOtherThreads(), (std::vector<double> { 0.33, 1.00, 0.33, 1.00 }));
    EXPECT_EQ (protocol->getMessage(), "Update completed");
}

TEST_F (BasicSysexProtocolTest, StartingWhileARunIsBelowOneChangesNothing)
{
    create (concatenate ({ sysex (10, 1), sysex (20, 2), sysex (70, 3) }));

    std::atomic<bool> held { false };
    juce::WaitableEvent release;
    // The first pause blocks the worker until it is released, for at most 20 s, which holds the
    // run below progress one while a second startUpdate is tried. held.exchange makes only that
    // first pause block.
    timing.onPause = [&] (WireLog::Kind, int)
    {
        if (! held.exchange (true))
            release.wait (20000);
    };

    protocol->startUpdate();
    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([&] { return held.load(); }));

    const auto notifications = recorder->getNotifications().size();
    protocol->startUpdate();
    talvion::test::runMessageLoopFor (20);
    // An unchanged notification count shows that the second start did nothing.
    EXPECT_EQ (recorder->getNotifications().size(), notifications);

    release.signal();
    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([this] { return ! protocol->isThreadRunning(); }));
    EXPECT_EQ (log.getSentMessages().size(), 3u) << "one run only";
}

//==============================================================================
struct DamagedFileCase
{
    const char* name;
    Bytes image;
};

class BasicSysexDamagedFileTest  : public BasicSysexProtocolTest,
                                   public ::testing::WithParamInterface<DamagedFileCase>
{
};

TEST_P (BasicSysexDamagedFileTest, SendsNothingAndSaysSo)
{
    create (GetParam().image);
    runToEnd();

    EXPECT_TRUE (log.getSentMessages().empty());
    EXPECT_TRUE (device.getEnablementHistory().empty());
    EXPECT_TRUE (device.isEnabled());
    EXPECT_EQ (protocol->getProgress(), 0.0);
    EXPECT_EQ (protocol->getMessage(), invalidFileText);
    ASSERT_FALSE (recorder->getNotifications().empty());
    EXPECT_EQ (recorder->getNotifications().back().message, invalidFileText);
}

// Each case breaks one rule that the upload needs: bytes outside any message, a message with no
// final F7, a status or start byte inside a message, or an empty file.
INSTANTIATE_TEST_SUITE_P (Files, BasicSysexDamagedFileTest, ::testing::Values (
    DamagedFileCase { "empty", {} },
    DamagedFileCase { "leadingGarbage", concatenate ({ { 0x00 }, sysex (10, 1) }) },
    DamagedFileCase { "byteBetweenMessages", concatenate ({ sysex (10, 1), { 0x42 }, sysex (20, 2) }) },
    DamagedFileCase { "trailingByte", concatenate ({ sysex (10, 1), { 0x42 } }) },
    DamagedFileCase { "missingFinalF7", concatenate ({ sysex (10, 1), { 0xf0, 0x01, 0x02 } }) },
    DamagedFileCase { "onlyAStartByte", { 0xf0 } },
    DamagedFileCase { "statusByteInsideAMessage", { 0xf0, 0x01, 0x90, 0x02, 0xf7 } },
    DamagedFileCase { "startByteInsideAMessage", { 0xf0, 0x01, 0xf0, 0x02, 0xf7 } },
    DamagedFileCase { "loneEndByte", { 0xf7 } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
