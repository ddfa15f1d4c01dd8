/*
 * Checks that DefaultMidiPortSource adds a "Virtual Varnet" device to its port lists only when an
 * environment variable asks for one. The variable's value picks the device's behaviour. Each test
 * sets the device's environment variables for its own run and restores them afterwards. The device
 * is then driven through MidiInterfaceClass with upload and status-query messages. The tests check
 * its replies, its log file, the upload time under a set rate, and the image it writes out,
 * against the built-in image or one named by the environment.
 */
#include "VirtualVarnetRig.h"

#include "device/DefaultMidiPortSource.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

using namespace talvion::test;
using Behaviour = VirtualVarnet::Behaviour;

namespace
{
    // Sets or clears an environment variable for one test, and puts back what was there.
    class ScopedEnvironmentVariable
    {
    public:
        // Saves any previous value before changing the variable, so the destructor can restore it.
        // std::nullopt clears the variable for the test.
        ScopedEnvironmentVariable (const char* variableName, std::optional<std::string> value)
            : name (variableName)
        {
            if (const auto* previous = std::getenv (name))
                saved = previous;

            if (value.has_value())
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }

        // Restores the saved value, or clears the variable if it had none before the test.
        ~ScopedEnvironmentVariable()
        {
            if (saved.has_value())
                ::setenv (name, saved->c_str(), 1);
            else
                ::unsetenv (name);
        }

    private:
        // Only the pointer is kept, so the name must outlive this object. All callers here pass
        // string literals.
        const char* name;
        std::optional<std::string> saved;
    };

    struct VirtualDeviceEnvironment
    {
        // Variables not given are cleared, so values left in the shell's environment cannot change
        // a test.
        explicit VirtualDeviceEnvironment (std::optional<std::string> device,
                                           std::optional<std::string> log = {},
                                           std::optional<std::string> rate = {},
                                           std::optional<std::string> image = {},
                                           std::optional<std::string> expect = {})
            : deviceVariable ("TALVION_VIRTUAL_DEVICE", std::move (device)),
              logVariable ("TALVION_VIRTUAL_DEVICE_LOG", std::move (log)),
              rateVariable ("TALVION_VIRTUAL_DEVICE_RATE", std::move (rate)),
              imageVariable ("TALVION_VIRTUAL_DEVICE_IMAGE", std::move (image)),
              expectVariable ("TALVION_VIRTUAL_DEVICE_EXPECT", std::move (expect))
        {
        }

        ScopedEnvironmentVariable deviceVariable, logVariable, rateVariable, imageVariable, expectVariable;
    };
}

//==============================================================================
TEST (DefaultMidiPortSource, OffersNoVirtualDeviceUnlessTheEnvironmentAsks)
{
    // With the device variable cleared, the source makes no virtual device and lists no "Virtual
    // Varnet".
    const VirtualDeviceEnvironment environment (std::nullopt);
    DefaultMidiPortSource ports;

    EXPECT_EQ (ports.getVirtualDevice(), nullptr);
    EXPECT_FALSE (ports.getOutputNames().contains ("Virtual Varnet"));
    EXPECT_FALSE (ports.getInputNames().contains ("Virtual Varnet"));
}

struct BehaviourCase
{
    const char* value;
    Behaviour behaviour;
};

class DefaultMidiPortSourceVirtualDevice  : public ::testing::TestWithParam<BehaviourCase> {};

TEST_P (DefaultMidiPortSourceVirtualDevice, AppendsTheVirtualVarnetToBothListsWithTheChosenBehaviour)
{
    const VirtualDeviceEnvironment environment (std::string (GetParam().value));
    DefaultMidiPortSource ports;

    ASSERT_NE (ports.getVirtualDevice(), nullptr);
    EXPECT_EQ (ports.getVirtualDevice()->getBehaviour(), GetParam().behaviour);
    // The virtual device must be the last entry in both lists.
    EXPECT_EQ (ports.getOutputNames().strings.getLast(), "Virtual Varnet");
    EXPECT_EQ (ports.getInputNames().strings.getLast(), "Virtual Varnet");
}

INSTANTIATE_TEST_SUITE_P (EnvironmentValues, DefaultMidiPortSourceVirtualDevice, ::testing::Values (
    BehaviourCase { "varnet", Behaviour::varnet },
    BehaviourCase { "silent", Behaviour::silent },
    BehaviourCase { "noisy", Behaviour::noisy },
    BehaviourCase { "stuck", Behaviour::stuck },
    BehaviourCase { "refusing", Behaviour::refusing },
    BehaviourCase { "lossy", Behaviour::lossy },
    BehaviourCase { "", Behaviour::varnet }));

TEST (DefaultMidiPortSource, GivesTalvionsInterfaceAWorkingVirtualVarnet)
{
    const juce::TemporaryFile logFile ("log");
    const VirtualDeviceEnvironment environment (std::string ("varnet"),
                                                logFile.getFile().getFullPathName().toStdString(),
                                                std::string ("100000"));
    // Uses the default port source, so the environment set above decides the lists the interface
    // shows.
    MidiInterfaceClass midi (true, true);

    auto* outputs = findSelector (midi, "Output Selector");
    auto* inputs = findSelector (midi, "Input Selector");
    ASSERT_NE (outputs, nullptr);
    ASSERT_NE (inputs, nullptr);

    // The virtual device is the last entry of each list.
    const auto lastId = [] (juce::ComboBox& box) { return box.getNumItems() - 1; };
    EXPECT_EQ (outputs->getItemText (outputs->indexOfItemId (lastId (*outputs))), "Virtual Varnet");
    choose (midi, "Output Selector", lastId (*outputs));
    choose (midi, "Input Selector", lastId (*inputs));
    ASSERT_TRUE (midi.isConnected());

    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (const auto& message : { uploadStart(), uploadEnd() })
        midi.sendData (message.data(), (int) message.size());

    EXPECT_TRUE (midi.waitUntilSent());
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // The floor is 18 × 1000 / 100000 − 0.1 = 0.08 ms. With the rate set to 100000, the send
    // cannot finish faster than that.
    EXPECT_GE (elapsed, 18 * 1000.0 / 100000.0 - 0.1);

    // An empty upload is not the firmware that the device expects.
    const auto query = statusQuery();
    midi.sendData (query.data(), (int) query.size());
    EXPECT_EQ (readUntilQuiet (midi), refusalReply());

    juce::StringArray lines;
    lines.addLines (logFile.getFile().loadFileAsString());
    lines.removeEmptyStrings();
    // The log must hold four non-empty lines. The fourth records a transmitted reply with the
    // bytes shown.
    ASSERT_EQ (lines.size(), 4);
    EXPECT_TRUE (lines[3].endsWith (" tx F0 00 6B 2D 7F 55 51 05 00 00 01 F7")) << lines[3];
}

TEST (DefaultMidiPortSource, TheVirtualVarnetExpectsTheBuiltInImageAndWritesWhatItRebuilt)
{
    const juce::TemporaryFile imageFile ("bin");
    const VirtualDeviceEnvironment environment (std::string ("varnet"), std::nullopt, std::nullopt,
                                                imageFile.getFile().getFullPathName().toStdString());
    MidiInterfaceClass midi (true, true);
    const auto lastId = [] (juce::ComboBox* box) { return box->getNumItems() - 1; };
    choose (midi, "Output Selector", lastId (findSelector (midi, "Output Selector")));
    choose (midi, "Input Selector", lastId (findSelector (midi, "Input Selector")));
    ASSERT_TRUE (midi.isConnected());

    const auto builtIn = VirtualVarnet::getBuiltInImage();
    const auto* image = static_cast<const juce::uint8*> (builtIn.getData());
    const auto size = (int) builtIn.getSize();

    // upload (numBytes): sends the first numBytes of the built-in image, ends the upload and
    // returns the device's answer to a status query.
    const auto send = [&] (const Bytes& message) { midi.sendData (message.data(), (int) message.size()); };
    const auto upload = [&] (int numBytes)
    {
        send (uploadStart());

        // Sends the image in chunks of 12 bytes, with a shorter last chunk. For 30 bytes that is
        // 0–12, 12–24 and 24–30.
        for (int sent = 0; sent < numBytes; sent += 12)
            send (uploadData (Bytes (image + sent, image + juce::jmin (sent + 12, numBytes))));

        send (uploadEnd());
        send (statusQuery());
        return readUntilQuiet (midi);
    };

    // An image two bytes short is refused, yet the file still receives the size − 2 bytes that
    // arrived.
    EXPECT_EQ (upload (size - 2), refusalReply());
    EXPECT_EQ (imageFile.getFile().getSize(), (juce::int64) size - 2);

    // A full upload is accepted, and the file then holds exactly the built-in image.
    EXPECT_EQ (upload (size), statusReply());
    juce::MemoryBlock written;
    ASSERT_TRUE (imageFile.getFile().loadFileAsData (written));
    EXPECT_EQ (written, builtIn);
}

TEST (DefaultMidiPortSource, TheVirtualVarnetExpectsTheImageThatTheEnvironmentNames)
{
    const Bytes image { 0x00, 0x00, 0x01, 0x80, 0xff };
    const juce::TemporaryFile expectedFile ("bin");
    ASSERT_TRUE (expectedFile.getFile().replaceWithData (image.data(), image.size()));

    struct Case { std::optional<std::string> expect; Bytes reply; };
    // The three cases are: the file's own image is expected and matches; no variable, so the
    // built-in image is expected and this one is refused; and a named file that does not exist,
    // which is also refused.
    const Case cases[] = { { expectedFile.getFile().getFullPathName().toStdString(), statusReply() },
                           { std::nullopt, refusalReply() },
                           { expectedFile.getFile().getSiblingFile ("missing.bin").getFullPathName().toStdString(), refusalReply() } };

    for (const auto& c : cases)
    {
        const VirtualDeviceEnvironment environment (std::string ("varnet"), std::nullopt, std::nullopt, std::nullopt, c.expect);
        DefaultMidiPortSource ports;
        ASSERT_NE (ports.getVirtualDevice(), nullptr);
        // Wraps the virtual device alone as the interface's port source, so item id 1 selects it
        // in both lists.
        VirtualVarnetPortSource virtualPorts (*ports.getVirtualDevice());
        MidiInterfaceClass midi (true, true, virtualPorts);
        choose (midi, "Output Selector", 1);
        choose (midi, "Input Selector", 1);

        for (const auto& message : { uploadStart(), uploadData (image), uploadEnd(), statusQuery() })
            midi.sendData (message.data(), (int) message.size());

        // If the check fails, the message names the file that was expected, or the built-in image
        // when no variable was set.
        EXPECT_EQ (readUntilQuiet (midi), c.reply) << c.expect.value_or ("the built-in image");
    }
}
