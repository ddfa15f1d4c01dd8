/*
 * Drives the Varnet update protocol on virtual time against a RecordingInterface and checks what
 * it puts on the wire: two sections of chunked data messages with a pause between, the burn
 * passes, the status query and its retries, the confirmation and, for firmware up to 3.0, a
 * further USB phase. The fixture builds the protocol around a firmware descriptor, lets
 * VirtualTiming log the pauses and watch the protocol, and records progress notifications;
 * runToEnd pumps the message loop until the protocol thread stops. Further suites cover short
 * images, stray bytes before the reply, failing sends and waits, aborts, restarts and destroying a
 * running protocol.
 */
#include "ProgressRecorder.h"
#include "RecordingInterface.h"
#include "TestFirmware.h"
#include "VarnetWire.h"
#include "VirtualTiming.h"
#include "app/BuiltInFirmwareDescriptor.h"
#include "protocol/VarnetProtocolClass.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include "FakeRawMidiDevice.h"
 #include "device/alsa/AlsaMidiOutputPort.h"
#endif

#include <atomic>
#include <cmath>

using varnetwire::Bytes;

namespace
{
    // The texts the protocol shows; the tests compare them with getMessage(), with the
    // notifications and with the text logged on each pause.
    const juce::String errorText ("Error during update - please try again");
    const juce::String dspText ("Burning firmware - Updating DSP");
    const juce::String usbText ("Burning firmware - Updating USB");
    const juce::String powerText ("Burning firmware - Don't turn power off");

    std::vector<std::string> repeat (const std::string& line, int times)
    {
        return std::vector<std::string> ((size_t) times, line);
    }

    std::vector<std::string> join (std::initializer_list<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;

        for (auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    }

    // Allows for floating-point noise only: 0.72 passes because 72.00000000000001 is within 1e-9
    // of 72, while 0.725 fails because 72.5 is half a step from a whole number.
    bool isWholeHundredths (double value)
    {
        return std::abs (value * 100.0 - std::round (value * 100.0)) < 1.0e-9;
    }

    //==============================================================================
    // A Varnet protocol on virtual time, talking to a recording device.
    class VarnetProtocolTest  : public ::testing::Test
    {
    protected:
        // The protocol gets only firmware.get(), so the fixture keeps the descriptor; firmware is
        // declared before protocol and recorder after it, so on destruction the recorder goes
        // first, then the protocol, and the descriptor outlives both.
        void create (std::unique_ptr<FirmwareDescriptor> descriptor)
        {
            firmware = std::move (descriptor);
            protocol = std::make_unique<VarnetProtocolClass> (&device, firmware.get(), timing);
            timing.watch (protocol.get());
            recorder = std::make_unique<ProgressRecorder> (*protocol);
        }

        // The default version of 4.02 lies above the versions up to 3.0 that the version tests
        // show getting a USB phase, so default runs end without it.
        void create (Bytes image, double version = 4.02)
        {
            create (std::make_unique<TestFirmware> (std::move (image), version));
        }

        /** Answers every status query; strayBytes go out once, before the first answer. */
        void answerStatusQueries (Bytes strayBytes = {})
        {
            // Runs on the protocol thread for every send; only the status query is answered, and
            // it is answered every time it is sent, on every run.
            device.onSend = [this, strayBytes] (const Bytes& message)
            {
                if (message != varnetwire::command (0x05))
                    return;

                // exchange lets the stray bytes go out only with the first query in the fixture's
                // lifetime, even across several runs; they are queued ahead of the reply, so the
                // matcher has to find the reply behind them.
                if (! strayBytesSent.exchange (true))
                    device.queueReply (strayBytes);

                device.queueReply (varnetwire::statusReply());
            };
        }

        void runToEnd()
        {
            protocol->startUpdate();
            // The run may take up to 120000 ms of real time; the 20 ms afterwards let
            // notifications posted from the protocol thread be dispatched before the test checks
            // them.
            ASSERT_TRUE (talvion::test::runMessageLoopUntil ([this] { return ! protocol->isThreadRunning(); }, 120000));
            talvion::test::runMessageLoopFor (20);
        }

        /** The events logged from the first one that matches on. */
        std::vector<WireLog::Event> eventsAfter (const std::string& line) const
        {
            const auto events = log.getEvents();
            const auto lines = varnetwire::describe (events);
            const auto found = std::find (lines.begin(), lines.end(), line);
            // Relies on describe giving one line per event, so the index found in lines also picks
            // the event; when no line matches, found is lines.end() and the result is empty.
            return { events.begin() + (found - lines.begin()), events.end() };
        }

        WireLog log { true };
        VirtualTiming timing { log };
        RecordingInterface device { log };
        std::atomic<bool> strayBytesSent { false };
        std::unique_ptr<FirmwareDescriptor> firmware;
        std::unique_ptr<VarnetProtocolClass> protocol;
        std::unique_ptr<ProgressRecorder> recorder;
    };

    // Twelve pauses of 800 ms make up the burn phase between UploadEnd and the status query.
    const auto burnPasses = repeat ("sleep 800", 12);

    // What the procedure sends for an image of 100 bytes with a first section of 30, up to and
    // including UploadEnd.
    const std::vector<std::string> upload = join ({ { "UploadStart", "data 12", "data 12", "data 6", "sleep 100" },
                                                    repeat ("data 12", 5),
                                                    { "data 10", "UploadEnd" } });

    // count is clamped, so asking for more lines than there are returns all of them.
    std::vector<std::string> firstLines (const std::vector<std::string>& lines, size_t count)
    {
        return { lines.begin(), lines.begin() + (std::ptrdiff_t) juce::jmin (count, lines.size()) };
    }
}

//==============================================================================
TEST_F (VarnetProtocolTest, SendsTwoSectionsInChunksOfTwelveWithAPauseBetween)
{
    const auto image = varnetwire::makeImage (100, 30);
    create (image);
    answerStatusQueries();
    runToEnd();

    const auto expected = join ({ { "UploadStart", "data 12", "data 12", "data 6", "sleep 100" },
                                  repeat ("data 12", 5),
                                  { "data 10", "UploadEnd" },
                                  burnPasses,
                                  { "StatusQuery", "wait 500", "Confirm" } });
    // With the 30-byte first section sent as 12 + 12 + 6 and the remaining 70 as five chunks of 12
    // plus one of 10, the sections are separated by the 100 ms pause.
    EXPECT_EQ (varnetwire::describe (log.getEvents()), expected);

    const auto sent = log.getSentMessages();
    // 13 messages: UploadStart, 9 data messages, UploadEnd, the status query and Confirm, in that
    // order.
    ASSERT_EQ (sent.size(), 13u);
    EXPECT_EQ (sent[0], varnetwire::command (0x00));
    EXPECT_EQ (sent[1].size(), 23u);
    EXPECT_EQ (sent[3].size(), 16u);
    EXPECT_EQ (sent[9].size(), 21u) << "the last data message carries 10 bytes: 9 + 10 + 2";
    EXPECT_EQ (sent[10], varnetwire::command (0x04));
    EXPECT_EQ (sent[12], varnetwire::command (0x06));

    // Every byte between the first and the last of each message must stay below 0x80, which is why
    // the data's top bits have to travel in bytes of their own.
    for (auto& message : sent)
        for (size_t i = 1; i + 1 < message.size(); ++i)
            ASSERT_LT (message[i], 0x80) << "only the framing bytes may have their top bit set";

    // rebuildImage joins the payloads of the sent data messages, so both sections together must
    // equal the image byte for byte, with nothing dropped or repeated.
    EXPECT_EQ (varnetwire::rebuildImage (sent), image);
    EXPECT_EQ (protocol->getMessage(), "Update completed");
    EXPECT_EQ (protocol->getProgress(), 1.0);
}

TEST_F (VarnetProtocolTest, AFirstSectionOfTheWholeImageStillPausesBeforeTheEnd)
{
    // With a first section of all 42 bytes the image goes out as 12 + 12 + 12 + 6 in one section;
    // the 100 ms pause still follows, with no data after it.
    create (varnetwire::makeImage (42, 42));
    answerStatusQueries();
    runToEnd();

    EXPECT_EQ (varnetwire::describeUpload (log.getEvents()),
               (std::vector<std::string> { "UploadStart", "data 12", "data 12", "data 12", "data 6", "sleep 100", "UploadEnd" }));
}

TEST_F (VarnetProtocolTest, PacksTheTopBitsIntoALeadingByteOnTheWire)
{
    // Its length field announces far more than the image holds, so the image is one section.
    create (Bytes { 0x80, 0x01, 0xff, 0x00, 0x7f, 0x81, 0x02 });
    answerStatusQueries();
    runToEnd();

    const auto sent = log.getSentMessages();
    ASSERT_GE (sent.size(), 2u);
    // Compared whole, so both the message header and where the packed top-bit bytes go are fixed.
    EXPECT_EQ (sent[1], (Bytes { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x03,
                                 0x52, 0x00, 0x01, 0x7f, 0x00, 0x7f, 0x01, 0x02, 0xf7 }));
}

//==============================================================================
struct ShortImageCase
{
    const char* name;
    Bytes image;
    std::vector<std::string> upload;
};

class VarnetShortImageTest  : public VarnetProtocolTest,
                              public ::testing::WithParamInterface<ShortImageCase>
{
};

// Images shorter than their length field, or than their first section, must go out whole in as
// many chunks as their bytes allow, and even an empty image keeps the 100 ms pause between
// UploadStart and UploadEnd.
TEST_P (VarnetShortImageTest, NeverReadsPastTheEndOfTheImage)
{
    create (GetParam().image);
    answerStatusQueries();
    runToEnd();

    EXPECT_EQ (varnetwire::describeUpload (log.getEvents()), GetParam().upload);
    EXPECT_EQ (varnetwire::rebuildImage (log.getSentMessages()), GetParam().image);
    EXPECT_EQ (protocol->getMessage(), "Update completed");
}

// In sectionBeyondImage a first section of 300 in a 40-byte image is cut to the image, sent as 12
// + 12 + 12 + 4 = 40 bytes in one section.
INSTANTIATE_TEST_SUITE_P (Images, VarnetShortImageTest, ::testing::Values (
    ShortImageCase { "empty", {}, { "UploadStart", "sleep 100", "UploadEnd" } },
    ShortImageCase { "oneByte", { 0x80 }, { "UploadStart", "data 1", "sleep 100", "UploadEnd" } },
    ShortImageCase { "twoBytes", { 0x00, 0xff }, { "UploadStart", "data 2", "sleep 100", "UploadEnd" } },
    ShortImageCase { "lengthFieldOnly", { 0x00, 0x00, 0x00 }, { "UploadStart", "data 3", "sleep 100", "UploadEnd" } },
    ShortImageCase { "sectionBeyondImage", varnetwire::makeImage (40, 300),
                     { "UploadStart", "data 12", "data 12", "data 12", "data 4", "sleep 100", "UploadEnd" } },
    ShortImageCase { "largestLengthField", { 0xff, 0xff, 0xff, 0x01, 0x02 }, { "UploadStart", "data 5", "sleep 100", "UploadEnd" } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (VarnetProtocolTest, BuiltInImageArrivesWholeWithOneNotificationPerHundredth)
{
    create (std::make_unique<BuiltInFirmwareDescriptor>());
    answerStatusQueries();
    runToEnd();

    EXPECT_EQ (firmware->getName(), "Varnet");
    EXPECT_EQ (varnetwire::rebuildImage (log.getSentMessages()),
               Bytes (firmware->getData(), firmware->getData() + firmware->getSize()));

    // Every hundredth once, in order: 95 during the upload, then the burn phase up to 1.00.
    std::vector<double> expected;

    // Exactly 100 values, 0.01 to 1.00, each once and in order; a skipped or repeated hundredth
    // fails the comparison.
    for (int i = 1; i <= 100; ++i)
        expected.push_back (i / 100.0);

    EXPECT_EQ (recorder->getValuesFromOtherThreads(), expected);

    for (auto& notification : recorder->getNotifications())
        ASSERT_EQ (notification.source, protocol.get()) << "every notification names the protocol";

    EXPECT_EQ (protocol->getMessage(), "Update completed");
    EXPECT_EQ (recorder->getNotifications().back().message, "Update completed");
}

TEST_F (VarnetProtocolTest, BurnPhaseAlternatesItsTextsAndRisesToOne)
{
    create (varnetwire::makeImage (100, 30));
    answerStatusQueries();
    runToEnd();

    // burn[0] is UploadEnd itself; each of the 6 passes then adds two pauses, one with the DSP
    // text and one with the power text, so pass p sits at 1 + 2p and 2 + 2p, and its second pause
    // reads (95 + p) / 100, from 0.95 for pass 0 to 1.00 for pass 5.
    const auto burn = eventsAfter ("UploadEnd");
    ASSERT_GE (burn.size(), 13u);

    for (int pass = 0; pass < 6; ++pass)
    {
        const auto& first = burn[(size_t) (1 + 2 * pass)];
        const auto& second = burn[(size_t) (2 + 2 * pass)];
        EXPECT_EQ (first.text, dspText) << "pass " << pass;
        EXPECT_EQ (second.text, powerText) << "pass " << pass;
        EXPECT_DOUBLE_EQ (second.progress, (95 + pass) / 100.0) << "pass " << pass;
    }

    EXPECT_EQ (burn[12].progress, 1.0) << "the progress reads 1.00 before the status query";
}

//==============================================================================
class VarnetVersionTest  : public VarnetProtocolTest,
                           public ::testing::WithParamInterface<double>
{
};

// For firmware up to 3.0 the burn phase only takes the bar to the middle: pass p reads (50 + 2p) /
// 100, 0.50 to 0.60. After Confirm come 30 more passes of two 800 ms pauses with the USB and power
// texts, rising by about 0.009 a pass from 0.72, always on whole hundredths, and the run ends with
// the power-off text instead of the completion text.
TEST_P (VarnetVersionTest, OldFirmwareBurnsTheUsbPartAfterTheConfirmation)
{
    create (varnetwire::makeImage (100, 30), GetParam());
    answerStatusQueries();
    runToEnd();

    const auto burn = eventsAfter ("UploadEnd");

    for (int pass = 0; pass < 6; ++pass)
        EXPECT_DOUBLE_EQ (burn[(size_t) (2 + 2 * pass)].progress, (50 + 2 * pass) / 100.0) << "pass " << pass;

    const auto usb = eventsAfter ("Confirm");
    EXPECT_EQ (varnetwire::describe (usb), join ({ { "Confirm" }, repeat ("sleep 800", 60) }));

    // The loop runs only when the USB phase has all 61 events, so a short list fails the check
    // above instead of being read past its end.
    for (int pass = 0; pass < 30 && usb.size() == 61; ++pass)
    {
        const auto& first = usb[(size_t) (1 + 2 * pass)];
        const auto& second = usb[(size_t) (2 + 2 * pass)];
        EXPECT_EQ (first.text, usbText) << "pass " << pass;
        EXPECT_EQ (second.text, powerText) << "pass " << pass;
        EXPECT_TRUE (isWholeHundredths (second.progress)) << second.progress;
        EXPECT_NEAR (second.progress, 0.72 + pass * 0.009, 0.0051) << "pass " << pass;
    }

    EXPECT_EQ (protocol->getMessage(), "Power off when the RMQ-4 red power led is blinking");
    EXPECT_EQ (protocol->getProgress(), 1.0);
}

INSTANTIATE_TEST_SUITE_P (VersionsUpTo3, VarnetVersionTest, ::testing::Values (3.0, 2.5));

TEST_F (VarnetProtocolTest, FirmwareJustAboveThreeSkipsTheUsbPhase)
{
    // 3.01 is just above the versions shown to need the USB phase, so nothing may follow Confirm.
    create (varnetwire::makeImage (100, 30), 3.01);
    answerStatusQueries();
    runToEnd();

    EXPECT_EQ (varnetwire::describe (eventsAfter ("Confirm")), (std::vector<std::string> { "Confirm" }));
    EXPECT_EQ (protocol->getMessage(), "Update completed");
}

//==============================================================================
TEST_F (VarnetProtocolTest, ASilentDeviceIsAskedTenTimesASecondApartThenTheRunFails)
{
    // No onSend here, so the status query is never answered and the run has to fail after its
    // retries.
    create (varnetwire::makeImage (100, 30));
    runToEnd();

    const auto query = varnetwire::describe (eventsAfter ("StatusQuery"));
    std::vector<std::string> expected;

    for (int attempt = 0; attempt < 10; ++attempt)
        expected.insert (expected.end(), { "StatusQuery", "wait 500" });

    // Each of the 10 queries waits 500 ms for an answer; without one, Confirm is never sent.
    EXPECT_EQ (query, expected) << "no confirmation after a missing answer";

    std::vector<juce::uint32> times;

    for (auto& event : log.getEvents())
        if (event.bytes == varnetwire::command (0x05))
            times.push_back (event.time);

    ASSERT_EQ (times.size(), 10u);

    // event.time is the virtual time of each logged event; neighbouring queries must lie 1000 ms
    // apart, within 10 ms.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR ((double) (times[i] - times[i - 1]), 1000.0, 10.0);

    EXPECT_EQ (protocol->getProgress(), 0.0);
    EXPECT_EQ (protocol->getMessage(), errorText);
    EXPECT_EQ (recorder->getValuesFromOtherThreads().back(), 0.0);
    EXPECT_EQ (recorder->getNotifications().back().message, errorText);
}

TEST_F (VarnetProtocolTest, AReplyLeftOverFromBeforeTheRunDoesNotAnswerIt)
{
    create (varnetwire::makeImage (100, 30));
    answerStatusQueries();
    runToEnd();
    ASSERT_EQ (protocol->getMessage(), "Update completed");

    // A late answer to the run before, and then a device that says nothing.
    device.queueReply (varnetwire::statusReply());
    // The late reply is queued before the second run starts, and with onSend cleared no new answer
    // comes, so the second run must not take the leftover bytes as its answer: 1 query from the
    // first run plus 10 from the second, and still only the first run's Confirm.
    device.onSend = nullptr;
    runToEnd();

    EXPECT_EQ (varnetwire::count (log.getEvents(), "StatusQuery"), 1 + 10);
    EXPECT_EQ (varnetwire::count (log.getEvents(), "Confirm"), 1);
    EXPECT_EQ (protocol->getProgress(), 0.0);
    EXPECT_EQ (protocol->getMessage(), errorText);
}

struct StrayBytesCase
{
    const char* name;
    Bytes strayBytes;
    // How many status queries the run needs before the reply is found behind the stray bytes.
    int queries;
};

class VarnetStrayBytesTest  : public VarnetProtocolTest,
                              public ::testing::WithParamInterface<StrayBytesCase>
{
};

TEST_P (VarnetStrayBytesTest, FindsTheReplyBehindOtherBytes)
{
    create (varnetwire::makeImage (100, 30));
    answerStatusQueries (GetParam().strayBytes);
    runToEnd();

    EXPECT_EQ (varnetwire::count (log.getEvents(), "StatusQuery"), GetParam().queries);
    EXPECT_EQ (varnetwire::count (log.getEvents(), "Confirm"), 1);
    EXPECT_EQ (protocol->getMessage(), "Update completed");
}

// A byte that breaks a partial match is not compared again with the reply's first byte, so a
// reply right behind a stray F0 or a cut-off prefix is only found at the next query.
INSTANTIATE_TEST_SUITE_P (Replies, VarnetStrayBytesTest, ::testing::Values (
    StrayBytesCase { "none", {}, 1 },
    StrayBytesCase { "dataBytes", { 0x12, 0x34, 0x7f }, 1 },
    StrayBytesCase { "unrelatedMessage", { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }, 1 },
    StrayBytesCase { "otherReply", { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x01, 0xf7 }, 1 },
    StrayBytesCase { "loneStartByte", { 0xf0 }, 2 },
    StrayBytesCase { "cutOffPrefix", { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51 }, 2 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (VarnetProtocolTest, WaitsForTheDeviceToHaveEverythingBeforeEachPauseItMustSee)
{
    // With waits logged, the protocol waits for the output to finish before the section pause,
    // after UploadEnd, after every burn pause, after the status query and after Confirm.
    create (varnetwire::makeImage (100, 30));
    answerStatusQueries();
    device.logWaitsUntilSent = true;
    runToEnd();

    // During the burn the output is asked after every pause whether its device is still there.
    std::vector<std::string> checkedBurnPasses;

    for (int pause = 0; pause < 12; ++pause)
        checkedBurnPasses.insert (checkedBurnPasses.end(), { "sleep 800", "waitUntilSent" });

    EXPECT_EQ (varnetwire::describe (log.getEvents()),
               join ({ { "UploadStart", "data 12", "data 12", "data 6", "waitUntilSent", "sleep 100" },
                       repeat ("data 12", 5),
                       { "data 10", "UploadEnd", "waitUntilSent" },
                       checkedBurnPasses,
                       { "StatusQuery", "waitUntilSent", "wait 500", "Confirm", "waitUntilSent" } }));
}

struct FailedSendCase
{
    const char* name;
    // failingSend and failingWait are the first failing send and wait, counted from 0, with -1 for
    // none; done is the described log at the end of the run, and numSendsTried includes the
    // failing send.
    int failingSend, failingWait;
    std::vector<std::string> done;
    int numSendsTried;
};

class VarnetFailedSendTest  : public VarnetProtocolTest,
                              public ::testing::WithParamInterface<FailedSendCase>
{
};

// Worked rows: failing send 5 stops at the second data message of the second section, so the log
// holds the first 6 upload lines and 6 sends were tried; failing wait 13 is the one after the
// twelfth burn pause, so the whole burn is logged but no status query is sent; failing wait 15
// comes after Confirm, and even then the run ends in the error text.
TEST_P (VarnetFailedSendTest, EndsTheRunInTheErrorTextAndSendsNothingMore)
{
    create (varnetwire::makeImage (100, 30));
    answerStatusQueries();
    device.failSendsFrom (GetParam().failingSend);
    device.failWaitsUntilSentFrom (GetParam().failingWait);
    runToEnd();

    EXPECT_EQ (varnetwire::describe (log.getEvents()), GetParam().done);

    // Any send after the failure would raise the count, whether or not it was logged.
    EXPECT_EQ (device.getNumSendsAttempted(), GetParam().numSendsTried) << "nothing is tried after the failure";

    EXPECT_EQ (protocol->getProgress(), 0.0);
    EXPECT_EQ (protocol->getMessage(), errorText);
    EXPECT_EQ (recorder->getNotifications().back().message, errorText);
}

// Sends are counted from UploadStart (0): data 1 to 9, UploadEnd 10, StatusQuery 11, Confirm 12.
INSTANTIATE_TEST_SUITE_P (Sends, VarnetFailedSendTest, ::testing::Values (
    FailedSendCase { "uploadStart", 0, -1, {}, 1 },
    FailedSendCase { "firstData", 1, -1, { "UploadStart" }, 2 },
    FailedSendCase { "secondSection", 5, -1, firstLines (upload, 6), 6 },
    FailedSendCase { "uploadEnd", 10, -1, firstLines (upload, upload.size() - 1), 11 },
    FailedSendCase { "statusQuery", 11, -1, join ({ upload, burnPasses }), 12 },
    FailedSendCase { "confirm", 12, -1, join ({ upload, burnPasses, { "StatusQuery", "wait 500" } }), 13 },
    FailedSendCase { "beforeTheSectionPause", -1, 0, firstLines (upload, 4), 4 },
    FailedSendCase { "beforeTheBurnPhase", -1, 1, upload, 11 },
    FailedSendCase { "duringTheBurnPhase", -1, 2, join ({ upload, { "sleep 800" } }), 11 },
    FailedSendCase { "atTheEndOfTheBurnPhase", -1, 13, join ({ upload, burnPasses }), 11 },
    FailedSendCase { "afterTheStatusQuery", -1, 14, join ({ upload, burnPasses, { "StatusQuery" } }), 12 },
    FailedSendCase { "afterTheConfirmation", -1, 15, join ({ upload, burnPasses, { "StatusQuery", "wait 500", "Confirm" } }), 13 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class VarnetAbortTest  : public VarnetProtocolTest,
                         public ::testing::WithParamInterface<int>
{
};

TEST_P (VarnetAbortTest, AnAbortDuringTheUploadEndsInTheErrorText)
{
    const auto abortAfter = GetParam();
    create (varnetwire::makeImage (100, 30));
    std::atomic<int> dataMessages { 0 };

    // Messages longer than 9 bytes are taken as data messages; the abort is requested from inside
    // the send, so the protocol can only notice it afterwards.
    device.onSend = [&] (const Bytes& message)
    {
        if (message.size() > 9 && ++dataMessages == abortAfter)
            protocol->signalThreadShouldExit();
    };

    runToEnd();

    const auto lines = varnetwire::describe (log.getEvents());
    EXPECT_EQ (std::count (lines.begin(), lines.end(), "UploadEnd"), 0);
    // Exactly abortAfter data messages went out, so the protocol sent no further data message
    // after the abort.
    EXPECT_EQ (dataMessages.load(), abortAfter) << "the abort is noticed after the data message";
    EXPECT_EQ (protocol->getProgress(), 0.0);
    EXPECT_EQ (protocol->getMessage(), errorText);

    // The stopping thread skips its synchronous notification; the text's notification shows 0.0.
    ASSERT_FALSE (recorder->getNotifications().empty());
    EXPECT_EQ (recorder->getNotifications().back().progress, 0.0);
    EXPECT_EQ (recorder->getNotifications().back().message, errorText);
}

// The first section has 3 data messages and the second 6, so 2 aborts inside the first section, 5
// inside the second and 9 on the last data message before UploadEnd.
INSTANTIATE_TEST_SUITE_P (FirstAndSecondSection, VarnetAbortTest, ::testing::Values (2, 5, 9));

struct LateAbortCase
{
    const char* name;
    // The command byte whose send triggers the abort.
    juce::uint8 abortWhenSent;
    bool throughAlsaPort;
};

class VarnetLateAbortTest  : public VarnetProtocolTest,
                             public ::testing::WithParamInterface<LateAbortCase>
{
protected:
    // The port must go, with the run that uses it, before the fake driver does.
    void TearDown() override
    {
        // The recorder refers to the protocol, so it goes first, and the protocol goes before the
        // port it sends through.
        recorder = nullptr;
        protocol = nullptr;
        device.sendThrough (nullptr);
    }

   #if JUCE_LINUX
    // The raw MIDI output at a DIN cable's pace, whose sends wait for the device.
    FakeRawMidiDevice fake { 32, 0 };
   #endif
};

TEST_P (VarnetLateAbortTest, AnAbortAfterTheUploadEndIsIgnored)
{
    create (varnetwire::makeImage (100, 30));

   #if JUCE_LINUX
    // 3125 bytes per second is the DIN MIDI rate of 31250 baud at 10 bits a byte, so sends through
    // the port take real time.
    fake.setBytesPerSecond (3125);

    if (GetParam().throughAlsaPort)
        device.sendThrough (std::make_unique<AlsaMidiOutputPort> (fake.open()));
   #endif

    // The abort comes only when UploadEnd or the status query is sent, after the whole upload; the
    // run must ignore it and finish normally.
    device.onSend = [this] (const Bytes& message)
    {
        if (message == varnetwire::command (GetParam().abortWhenSent))
            protocol->signalThreadShouldExit();

        if (message == varnetwire::command (0x05))
            device.queueReply (varnetwire::statusReply());
    };

    runToEnd();

    EXPECT_EQ (varnetwire::count (log.getEvents(), "Confirm"), 1);
    EXPECT_EQ (protocol->getProgress(), 1.0);
    EXPECT_EQ (protocol->getMessage(), "Update completed");
    EXPECT_EQ (recorder->getNotifications().back().message, "Update completed");

   #if JUCE_LINUX
    if (GetParam().throughAlsaPort)
    {
        // The device got every message whole, the end of the image and the confirmation too.
        Bytes sent;

        for (const auto& message : log.getSentMessages())
            sent.insert (sent.end(), message.begin(), message.end());

        // Every byte logged as sent reached the fake driver whole and in order, and the driver
        // reports having taken all of them.
        EXPECT_EQ (fake.getWritten(), sent);
        EXPECT_EQ (fake.getNumTaken(), (int) sent.size());
    }
   #endif
}

// The ALSA cases exist only on Linux, where the fake raw MIDI device is built.
const LateAbortCase lateAbortCases[]
{
    { "uploadEnd", 0x04, false },
    { "statusQuery", 0x05, false },
   #if JUCE_LINUX
    { "uploadEndThroughAlsaPort", 0x04, true },
    { "statusQueryThroughAlsaPort", 0x05, true },
   #endif
};

INSTANTIATE_TEST_SUITE_P (BurnAndStatusQuery, VarnetLateAbortTest, ::testing::ValuesIn (lateAbortCases),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (VarnetProtocolTest, StartsAsAnIdleThreadThatNamesItselfInEveryNotification)
{
    create (varnetwire::makeImage (100, 30));

    EXPECT_EQ (protocol->getThreadName(), "Protocol Thread");
    EXPECT_FALSE (protocol->isThreadRunning());
    EXPECT_EQ (protocol->getChangeSource(), static_cast<void*> (protocol.get()));
    EXPECT_EQ (firmware->getName(), "Varnet");
    // Creating the protocol sends and logs nothing until startUpdate is called.
    EXPECT_TRUE (log.getEvents().empty());
}

TEST_F (VarnetProtocolTest, DestroyingAProtocolThatNeverRanReturnsAtOnce)
{
    create (varnetwire::makeImage (100, 30));
    // The recorder is reset first because it refers to the protocol.
    recorder.reset();

    const auto start = juce::Time::getMillisecondCounter();
    protocol.reset();
    // A thread that never started must not be waited on; 500 ms of real time is the limit.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 500u);
}

TEST_F (VarnetProtocolTest, RunsAboveNormalPriorityButBelowTheTimeCriticalThreads)
{
    // Derived only to make getPriority callable from the test.
    struct PriorityShowingVarnet  : public VarnetProtocolClass
    {
        using VarnetProtocolClass::VarnetProtocolClass;
        using VarnetProtocolClass::getPriority;
    };

    firmware = std::make_unique<TestFirmware> (varnetwire::makeImage (100, 30));
    auto owned = std::make_unique<PriorityShowingVarnet> (&device, firmware.get(), timing);
    auto* showing = owned.get();
    protocol = std::move (owned);
    answerStatusQueries();
    // Starts at background, so if no pause ever ran on the thread the value stays wrong and the
    // check fails.
    std::atomic<juce::Thread::Priority> priority { juce::Thread::Priority::background };

    // The priority can only be read on the thread itself.
    timing.onPause = [&] (WireLog::Kind, int) { priority = showing->getPriority(); };
    runToEnd();

    EXPECT_EQ (priority.load(), juce::Thread::Priority::high);
}

TEST_F (VarnetProtocolTest, StartingAfterACompletedRunResetsAndRunsAgain)
{
    create (varnetwire::makeImage (100, 30));
    answerStatusQueries();
    runToEnd();

    const auto before = recorder->getNotifications().size();
    // A start after a finished run announces the reset to 0.0 synchronously on the message thread,
    // before the new run does anything.
    protocol->startUpdate();

    // The reset is announced at once, on the message thread.
    const auto notifications = recorder->getNotifications();
    ASSERT_GT (notifications.size(), before);
    EXPECT_EQ (notifications[before].progress, 0.0);
    EXPECT_TRUE (notifications[before].onMessageThread);

    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([this] { return ! protocol->isThreadRunning(); }));
    // Two UploadStarts: one for each run.
    EXPECT_EQ (varnetwire::count (log.getEvents(), "UploadStart"), 2);
    EXPECT_EQ (protocol->getProgress(), 1.0);
}

//==============================================================================
// Holds the protocol thread inside its first pause of the given kind and length.
class VarnetHeldRunTest  : public VarnetProtocolTest
{
protected:
    void holdAt (WireLog::Kind kind, int milliseconds)
    {
        // exchange lets only the first matching pause block; the wait is capped at 20000 ms, so a
        // failing test cannot hold the protocol thread forever.
        timing.onPause = [this, kind, milliseconds] (WireLog::Kind k, int ms)
        {
            if (k == kind && ms == milliseconds && ! held.exchange (true))
                release.wait (20000);
        };
    }

    void startAndWaitUntilHeld()
    {
        protocol->startUpdate();
        ASSERT_TRUE (talvion::test::runMessageLoopUntil ([this] { return held.load(); }));
        // Lets notifications already posted be dispatched, so the counts taken next are stable.
        talvion::test::runMessageLoopFor (20);
    }

    void releaseAndRunToEnd()
    {
        release.signal();
        ASSERT_TRUE (talvion::test::runMessageLoopUntil ([this] { return ! protocol->isThreadRunning(); }));
    }

    std::atomic<bool> held { false };
    juce::WaitableEvent release;
};

TEST_F (VarnetHeldRunTest, StartingWhileARunIsBelowOneChangesNothing)
{
    create (varnetwire::makeImage (100, 30));
    answerStatusQueries();
    holdAt (WireLog::Kind::sleep, 100);
    startAndWaitUntilHeld();

    const auto progress = protocol->getProgress();
    const auto notifications = recorder->getNotifications().size();
    ASSERT_GT (progress, 0.0);
    ASSERT_LT (progress, 1.0);

    // While the progress is between 0 and 1, startUpdate is ignored entirely: no reset, no
    // notification and no second run.
    protocol->startUpdate();
    talvion::test::runMessageLoopFor (20);

    EXPECT_EQ (protocol->getProgress(), progress);
    EXPECT_EQ (recorder->getNotifications().size(), notifications);

    releaseAndRunToEnd();
    EXPECT_EQ (varnetwire::count (log.getEvents(), "UploadStart"), 1);
}

TEST_F (VarnetHeldRunTest, StartingWhileARunReadsOneOnlyResetsTheBar)
{
    create (varnetwire::makeImage (100, 30));
    answerStatusQueries();
    holdAt (WireLog::Kind::wait, 500);
    startAndWaitUntilHeld();
    ASSERT_EQ (protocol->getProgress(), 1.0) << "the burn phase ends at 1.00, before the status query";

    const auto before = recorder->getNotifications().size();
    // At 1.0, still waiting for the status reply, startUpdate resets the bar to 0.0 with a single
    // notification but starts no second run; the held run then takes the bar back to 1.0 when it
    // completes.
    protocol->startUpdate();

    const auto notifications = recorder->getNotifications();
    ASSERT_EQ (notifications.size(), before + 1);
    EXPECT_EQ (notifications.back().progress, 0.0);
    EXPECT_EQ (protocol->getProgress(), 0.0);

    releaseAndRunToEnd();
    EXPECT_EQ (varnetwire::count (log.getEvents(), "UploadStart"), 1) << "no second run starts";
    EXPECT_EQ (protocol->getProgress(), 1.0);
}

TEST_F (VarnetProtocolTest, DestroyingARunningProtocolEndsItWithoutWaitingForTheLock)
{
    create (varnetwire::makeImage (100, 30));
    recorder.reset();

    // The device takes its time over the third data message, until the protocol is told to stop,
    // while the message thread is busy destroying the protocol and dispatches nothing.
    std::atomic<bool> inside { false };
    std::atomic<int> dataMessages { 0 };
    auto* const running = protocol.get();

    // The protocol thread stays inside the third data send, polling threadShouldExit every
    // millisecond for up to 5000 ms, while the message thread blocks in protocol.reset() and
    // dispatches nothing.
    device.onSend = [&] (const Bytes& message)
    {
        if (message.size() > 9 && ++dataMessages == 3 && ! inside.exchange (true))
            for (int i = 0; i < 5000 && ! running->threadShouldExit(); ++i)
                juce::Thread::sleep (1);
    };

    protocol->startUpdate();
    ASSERT_TRUE (talvion::test::runMessageLoopUntil ([&] { return inside.load(); }));

    const auto start = juce::Time::getMillisecondCounter();
    protocol.reset();
    // Ending well under the 5000 ms poll shows that destruction signalled the thread to exit, and
    // no UploadEnd shows the run stopped inside the first section.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u) << "the thread ended on its own";
    EXPECT_EQ (varnetwire::count (log.getEvents(), "UploadEnd"), 0);
}
