/*
 * Drives the whole update window as a user would, with a virtual device chosen through an
 * environment variable before each window is built. A fixture builds the window, picks entries in
 * the two device selectors by their text, presses buttons found by their captions and reads the
 * progress label, while message boxes are recorded instead of shown. The protocol's pauses and
 * time-outs go through a timing object that makes them 20 times shorter, so a full upload and its
 * failures end quickly. Tests wait for the progress text together with the end of the protocol
 * thread, then check the button, the selectors and the progress value.
 */
#include "app/ContentComp.h"
#include "app/MessageBoxes.h"
#include "device/MidiInterfaceClass.h"
#include "help/VarnetMidiHelpWindowClass.h"
#include "protocol/ProtocolBaseClass.h"
#include "protocol/TestFirmware.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

using talvion::test::runMessageLoopUntil;

namespace
{
    // Every pause and time-out of the procedure, 20 times shorter until a test asks for real time.
    class FastTiming  : public ProtocolTiming
    {
    public:
        // Every sleep and wait is divided by the scale: a time-out of 5000 ms waits 250 ms, and
        // one under 20 ms becomes 0.
        void sleep (int milliseconds) override                              { juce::Thread::sleep (milliseconds / scale()); }
        bool wait (const juce::Thread& thread, int milliseconds) override   { return thread.wait (milliseconds / scale()); }
        // The wait for data is kept at 1 ms or more, so a short time-out such as 10 ms, which
        // divides to 0, still waits.
        bool waitForData (InterfaceBaseClass& device, int milliseconds) override { return device.waitForData (juce::jmax (1, milliseconds / scale())); }
        // The counter is multiplied instead, so code that measures elapsed time sees 20 ms pass
        // for each real one, and its limits match the shortened waits.
        juce::uint32 getMillisecondCounter() override                       { return juce::Time::getMillisecondCounter() * (juce::uint32) scale(); }

        // Atomic, because the protocol thread reads it while a test switches it off.
        std::atomic<bool> fast { true };

    private:
        int scale() const noexcept                                          { return fast ? 20 : 1; }
    };

    // The window as a user sees it, with the virtual Varnet in both device lists.
    class UpdateControlTest  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setMessageBoxHandler ([this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
                                  {
                                      boxes.push_back ({ icon, title, message });
                                  });
        }

        void TearDown() override
        {
            // The window is destroyed first, while the recording handler is still installed and
            // the environment is still set.
            content = nullptr;
            setMessageBoxHandler (nullptr);
            // Clears the behaviour and the expected image, so the next test starts without them.
            unsetenv ("TALVION_VIRTUAL_DEVICE");
            unsetenv ("TALVION_VIRTUAL_DEVICE_EXPECT");
        }

        void build (const char* behaviour, const juce::String& commandLine = {},
                    std::unique_ptr<FirmwareDescriptor> firmware = {})
        {
            // Set before the window is built, the name picks how the virtual device answers.
            setenv ("TALVION_VIRTUAL_DEVICE", behaviour, 1);
            // With a descriptor the window uses that firmware; without one it gets only the
            // command line, which is empty by default.
            content = firmware != nullptr ? std::make_unique<ContentComp> (nullptr, std::move (firmware), commandLine, timing)
                                          : std::make_unique<ContentComp> (nullptr, commandLine, timing);
            content->setSize (642, 370);
            // Handles queued messages for 50 ms, so the window has finished its start-up before a
            // test looks at it.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        // Looks only among the direct children of the device area; throwing makes a missing
        // selector fail the test and name the selector.
        juce::ComboBox& selector (const juce::String& name) const
        {
            for (auto* child : content->getDeviceInterface()->getChildren())
                if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getName() == name)
                    return *box;

            throw std::runtime_error ("no selector " + name.toStdString());
        }

        void choose (const juce::String& selectorName, const juce::String& item) const
        {
            auto& box = selector (selectorName);

            // Every item with that text is selected in turn, so the last match wins; with no match
            // the selection stays as it was.
            for (int i = 0; i < box.getNumItems(); ++i)
                if (box.getItemText (i) == item)
                    box.setSelectedId (box.getItemId (i));

            // Gives the window 50 ms of message handling, so it can react to the new selection
            // before the test checks it.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        void connect() const
        {
            choose ("Output Selector", "Virtual Varnet");
            choose ("Input Selector", "Virtual Varnet");
        }

        juce::TextButton& button (const juce::String& text) const
        {
            // Only the window's direct children are searched, unlike the search for the selectors.
            for (auto* child : content->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                    return *b;

            throw std::runtime_error ("no button " + text.toStdString());
        }

        // Returns an empty string when no label starts with the progress prefix.
        juce::String statusLine() const
        {
            for (auto* child : content->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith ("Update progress"))
                    return label->getText();

            return {};
        }

        bool waitForStatus (const juce::String& text, int timeoutMs = 20000) const
        {
            // Needs both the text and a stopped protocol thread, so the checks that follow see the
            // state after the run has ended.
            return runMessageLoopUntil ([&] { return statusLine() == "Update progress: " + text
                                                     && ! content->getProtocol()->isThreadRunning(); },
                                        timeoutMs);
        }

        struct ShownBox
        {
            juce::MessageBoxIconType icon;
            juce::String title, message;
        };

        FastTiming timing;
        std::unique_ptr<ContentComp> content;
        std::vector<ShownBox> boxes;
    };
}

TEST_F (UpdateControlTest, ButtonFollowsTheDevices)
{
    build ("varnet");
    auto& update = button ("update");
    // The button shows notReadyColour without both devices and readyColour with both.
    const auto red = ContentComp::notReadyColour(), green = ContentComp::readyColour();

    EXPECT_FALSE (update.isEnabled());
    EXPECT_EQ (update.findColour (juce::TextButton::buttonColourId), red);

    choose ("Output Selector", "Virtual Varnet");
    EXPECT_FALSE (update.isEnabled()) << "the input is still closed";

    choose ("Input Selector", "Virtual Varnet");
    EXPECT_TRUE (update.isEnabled());
    EXPECT_EQ (update.findColour (juce::TextButton::buttonColourId), green);
    EXPECT_EQ (update.findColour (juce::TextButton::buttonOnColourId), green);

    // Losing either device turns the button off and red again.
    choose ("Input Selector", "(Disconnected)");
    EXPECT_FALSE (update.isEnabled());
    EXPECT_EQ (update.findColour (juce::TextButton::buttonColourId), red);
}

TEST_F (UpdateControlTest, UpdateWithoutDevicesOnlyAsks)
{
    build ("varnet");
    choose ("Output Selector", "Virtual Varnet");

    // The disabled button cannot be clicked; the check guards the press that comes in anyway.
    content->buttonClicked (&button ("update"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Exactly one warning with an empty title appears, no protocol thread starts, and the progress
    // label keeps its bare prefix.
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (boxes[0].title, "");
    EXPECT_EQ (boxes[0].message, "Please select an output device:");
    EXPECT_FALSE (content->getProtocol()->isThreadRunning());
    EXPECT_EQ (statusLine(), "Update progress:");
}

TEST_F (UpdateControlTest, WholeUpdateEndsCompleted)
{
    build ("varnet");
    connect();

    button ("update").triggerClick();
    // The 20 ms let the click reach the window before the button is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (button ("update").isEnabled()) << "disabled while the update runs";

    ASSERT_TRUE (waitForStatus ("Update completed")) << statusLine();
    // Completion leaves the progress at exactly 1.0, the button and the selectors usable again,
    // and no box shown.
    EXPECT_EQ (content->getProtocol()->getProgress(), 1.0);
    EXPECT_TRUE (button ("update").isEnabled());
    EXPECT_TRUE (content->getDeviceInterface()->isEnabled());
    EXPECT_TRUE (boxes.empty());
}

TEST_F (UpdateControlTest, AnUpdateThatTheDeviceDoesNotAcceptEndsInTheErrorText)
{
    // A data message lost on the way, and a device that refuses even the whole image.
    for (const auto* behaviour : { "lossy", "refusing" })
    {
        // Each pass builds a fresh window with its own behaviour; the window is destroyed at the
        // end of the pass, so the next build starts clean.
        build (behaviour);
        connect();

        button ("update").triggerClick();
        ASSERT_TRUE (waitForStatus ("Error during update - please try again")) << behaviour << ": " << statusLine();
        // A failed run leaves the progress at 0.
        EXPECT_EQ (content->getProtocol()->getProgress(), 0.0) << behaviour;
        content = nullptr;
    }
}

TEST_F (UpdateControlTest, FailedUpdateWaitsForASelectorChange)
{
    build ("silent");
    connect();

    button ("update").triggerClick();
    ASSERT_TRUE (waitForStatus ("Error during update - please try again")) << statusLine();
    EXPECT_EQ (content->getProtocol()->getProgress(), 0.0);
    // After a failure the button stays off until a selector changes, even though both devices are
    // still chosen.
    EXPECT_FALSE (button ("update").isEnabled());

    // Choosing the output away and back again is enough to turn the button on.
    choose ("Output Selector", "(Disconnected)");
    choose ("Output Selector", "Virtual Varnet");
    EXPECT_TRUE (button ("update").isEnabled());
}

TEST_F (UpdateControlTest, ADeviceThatStopsTakingMessagesEndsInTheErrorText)
{
    build ("stuck");
    connect();

    button ("update").triggerClick();
    ASSERT_TRUE (waitForStatus ("Error during update - please try again")) << statusLine();
    EXPECT_EQ (content->getProtocol()->getProgress(), 0.0);
    EXPECT_FALSE (button ("update").isEnabled());
    // The selectors are free again after the failure, so the user can pick another device.
    EXPECT_TRUE (content->getDeviceInterface()->isEnabled());

    const auto start = juce::Time::getMillisecondCounter();
    // Destruction must not wait for the send that the stuck device never finishes; 1500 ms is the
    // limit.
    content = nullptr;
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1500u) << "nothing waits for the hanging send";
}

TEST_F (UpdateControlTest, SelectorChangeDuringTheUpdateLeavesTheWindowUsable)
{
    build ("varnet");
    connect();

    button ("update").triggerClick();
    // Waits until the progress passes 0.1, so the upload is under way when the input is taken
    // away.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content->getProtocol()->getProgress() > 0.1; }));

    // The input goes away under the running upload: the device's answer never arrives. (Without
    // the output the run would fail at its next message, before the selectors could be seen.)
    choose ("Input Selector", "(Disconnected)");
    EXPECT_FALSE (content->getDeviceInterface()->isEnabled()) << "the selectors lock while an update runs";

    ASSERT_TRUE (waitForStatus ("Error during update - please try again")) << statusLine();
    // As after any failure, the button waits for a selector change.
    EXPECT_FALSE (button ("update").isEnabled());
    EXPECT_TRUE (content->getDeviceInterface()->isEnabled()) << "a failed update must let the user pick the device again";

    choose ("Input Selector", "Virtual Varnet");
    EXPECT_TRUE (button ("update").isEnabled());
}

TEST_F (UpdateControlTest, ClosingDuringTheUsbBurnEndsWithinTheCloseLimit)
{
    // Firmware up to 3.0 has the device burn its USB part after the confirmation, 48 s in which
    // the run ignores the abort flag: the close waits its 5 s, then the protocol's destruction
    // must end the run without the thread being killed.
    std::vector<juce::uint8> image (100, 0x5a);
    image[2] = 8;   // a first section of (8 + 2) * 3 bytes

    // The device burns only the image that it expects.
    const juce::TemporaryFile expected ("bin");
    ASSERT_TRUE (expected.getFile().replaceWithData (image.data(), image.size()));
    // The virtual device reads the expected image from this file; TearDown clears the variable.
    setenv ("TALVION_VIRTUAL_DEVICE_EXPECT", expected.getFile().getFullPathName().toRawUTF8(), 1);
    // A test image of version 3.0 takes the place of the built-in one.
    build ("varnet", {}, std::make_unique<TestFirmware> (image, 3.0));
    connect();

    button ("update").triggerClick();
    // The burn has begun once the progress text mentions the USB part; 20 s leave room for the
    // fast upload before it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return statusLine().contains ("Updating USB"); }, 20000)) << statusLine();
    // From here on, pauses and time-outs keep their real length; at the fast scale the 48 s burn
    // would take 2.4 s and end inside the close's 5 s wait.
    timing.fast = false;

    const auto start = juce::Time::getMillisecondCounter();
    // Asks the run to stop and waits up to 5000 ms; the burn ignores the request, so the thread is
    // still running when this returns.
    content->stopUpdate (5000);
    EXPECT_TRUE (content->getProtocol()->isThreadRunning()) << "the USB burn goes on through the close's wait";

    const auto destructionStart = juce::Time::getMillisecondCounter();
    content = nullptr;
    const auto end = juce::Time::getMillisecondCounter();

    EXPECT_LT (end - destructionStart, 1500u) << "the run must end on its own, not be killed after 2000 ms";
    // This is 5000 ms of waiting plus 1500 ms for destruction, with 1000 ms to spare.
    EXPECT_LT (end - start, 7500u);
}

TEST_F (UpdateControlTest, FirmwareFileGoesOutWithTheGenericUpload)
{
    const auto folder = juce::File::createTempFile ("update-control");
    folder.createDirectory();
    const auto file = folder.getChildFile ("patch.syx");
    // Two complete system-exclusive messages in one file, given to the window through its command
    // line.
    const juce::uint8 bytes[] = { 0xf0, 0x01, 0x02, 0xf7, 0xf0, 0x03, 0xf7 };
    file.replaceWithData (bytes, sizeof (bytes));

    build ("varnet", file.getFullPathName());
    connect();

    button ("update").triggerClick();
    ASSERT_TRUE (waitForStatus ("Update completed")) << statusLine();
    EXPECT_TRUE (content->getDeviceInterface()->isEnabled());
    EXPECT_TRUE (button ("update").isEnabled());

    // The window is destroyed before its file is deleted.
    content = nullptr;
    folder.deleteRecursively();
}

TEST_F (UpdateControlTest, HelpButtonTogglesTheCentredHelpWindow)
{
    build ("varnet");
    // The help window exists from the start, hidden until the Help button is pressed.
    auto* help = content->getHelpWindow();
    ASSERT_NE (help, nullptr);
    EXPECT_FALSE (help->isVisible());

    button ("Help").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (help->isVisible());
    EXPECT_EQ (help->getWidth(), 550);
    EXPECT_EQ (help->getHeight(), 400);

    // Moved and shrunk by hand, the window must get its 550 by 400 size back at the next layout;
    // the check compares only the size.
    help->setBounds (5, 5, 300, 200);
    content->setSize (700, 370);
    EXPECT_EQ (help->getBounds().withPosition (0, 0), juce::Rectangle<int> (550, 400)) << "every layout re-centres it";

    // A second press hides the window again.
    button ("Help").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (help->isVisible());
}
