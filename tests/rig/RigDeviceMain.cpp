// The rig's simulated Varnet as a program: plugs itself into a QEMU guest through the guest's
// usb-redir socket, serves the guest until it is unplugged, then saves what it received.
//
//   rig_device --socket PATH [--rate BYTES-PER-SECOND] [--behaviour varnet|silent|noisy|refusing]
//              [--expect-image FILE] [--log FILE] [--image FILE] [--other FILE] [--times FILE]
//              [--status FILE] [--unplug-after-bytes N] [--unplug-file FILE] [--connect-timeout SECONDS]
//
// --expect-image names the only image that the device accepts from an update (without it, the
// firmware built into Talvion): it answers the status query with the status reply only when it
// rebuilt that image whole, and with a refusal otherwise. The status file's image_accepted says
// which it did.
//
// --log is the virtual device's log of every message; --image gets the image rebuilt from the
// update, --other every other message received (a generic upload) back to back; --times one line
// per message received: the times in milliseconds since the device was plugged in when its first
// byte began to cross and when its last byte had crossed, its size and its kind. --status is
// written last, so that its existence says the others are complete. SIGTERM or SIGINT unplug it.

#include "RigUsbDevice.h"

#include <csignal>
#include <cstdio>

namespace
{
    RigUsbDevice* runningDevice = nullptr;

    void unplugOnSignal (int)
    {
        if (runningDevice != nullptr)
            runningDevice->requestUnplug();
    }

    const char* kindName (VirtualVarnet::MessageKind kind)
    {
        switch (kind)
        {
            case VirtualVarnet::MessageKind::uploadStart:   return "upload-start";
            case VirtualVarnet::MessageKind::uploadData:    return "upload-data";
            case VirtualVarnet::MessageKind::uploadEnd:     return "upload-end";
            case VirtualVarnet::MessageKind::statusQuery:   return "status-query";
            case VirtualVarnet::MessageKind::confirm:       return "confirm";
            case VirtualVarnet::MessageKind::other:         return "other";
        }

        return "other";
    }

    bool replaceWith (const juce::File& file, const juce::String& text)
    {
        return file == juce::File() || file.replaceWithText (text, false, false, "\n");
    }

    bool replaceWith (const juce::File& file, const juce::MemoryBlock& data)
    {
        return file == juce::File() || file.replaceWithData (data.getData(), data.getSize());
    }

    juce::File fileArgument (const juce::StringArray& arguments, const char* name)
    {
        const auto index = arguments.indexOf (name);

        if (index < 0 || index + 1 >= arguments.size())
            return {};

        return juce::File::getCurrentWorkingDirectory().getChildFile (arguments[index + 1]);
    }

    juce::String textArgument (const juce::StringArray& arguments, const char* name, const juce::String& fallback)
    {
        const auto index = arguments.indexOf (name);
        return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : fallback;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RigUsbDevice::Settings settings;
    settings.socketPath = textArgument (arguments, "--socket", {});
    settings.bytesPerSecond = juce::jmax (0.0, textArgument (arguments, "--rate", "0").getDoubleValue());
    settings.behaviour = VirtualVarnet::behaviourFromName (textArgument (arguments, "--behaviour", "varnet"));
    settings.logFile = fileArgument (arguments, "--log");

    const auto expectedImageFile = fileArgument (arguments, "--expect-image");

    if (expectedImageFile != juce::File() && ! expectedImageFile.loadFileAsData (settings.expectedImage))
    {
        std::fprintf (stderr, "rig_device: cannot read %s\n", expectedImageFile.getFullPathName().toRawUTF8());
        return 2;
    }

    settings.unplugAfterBytes = textArgument (arguments, "--unplug-after-bytes", "-1").getLargeIntValue();
    settings.unplugFile = fileArgument (arguments, "--unplug-file");

    if (settings.socketPath.isEmpty())
    {
        std::fprintf (stderr, "rig_device: --socket PATH is needed\n");
        return 2;
    }

    const auto connectTimeoutMs = (int) (1000.0 * textArgument (arguments, "--connect-timeout", "30").getDoubleValue());

    RigUsbDevice device (settings);
    runningDevice = &device;
    std::signal (SIGTERM, unplugOnSignal);
    std::signal (SIGINT, unplugOnSignal);

    const auto connected = device.run (connectTimeoutMs);
    runningDevice = nullptr;

    juce::MemoryBlock others;

    for (const auto& message : device.getVarnet().getOtherMessages())
        others.append (message.getData(), message.getSize());

    // Tens of thousands of lines: built in one growing buffer rather than by joining strings.
    juce::MemoryOutputStream times;

    for (const auto& arrival : device.getArrivals())
    {
        char line[96];
        const auto length = std::snprintf (line, sizeof (line), "%.3f %.3f %d %s\n",
                                           arrival.firstByteMs, arrival.lastByteMs, arrival.size, kindName (arrival.kind));
        times.write (line, (size_t) length);
    }

    const auto& varnet = device.getVarnet();
    const auto state = varnet.getState();
    const auto imageAccepted = state == VirtualVarnet::State::burnt || state == VirtualVarnet::State::confirmed;
    juce::String status;
    status << "end=" << device.getEndReason() << '\n'
           << "midi_bytes=" << device.getNumMidiBytes() << '\n'
           << "cancelled_bytes=" << device.getNumCancelledBytes() << '\n'
           << "stray_bytes=" << device.getNumStrayBytes() << '\n'
           << "messages=" << (int) device.getArrivals().size() << '\n'
           << "image_bytes=" << (int) varnet.getImage().getSize() << '\n'
           << "image_accepted=" << (imageAccepted ? "yes" : "no") << '\n'
           << "confirmed=" << (state == VirtualVarnet::State::confirmed ? "yes" : "no") << '\n';

    const auto saved = replaceWith (fileArgument (arguments, "--image"), varnet.getImage())
                    && replaceWith (fileArgument (arguments, "--other"), others)
                    && replaceWith (fileArgument (arguments, "--times"), times.getMemoryBlock())
                    && replaceWith (fileArgument (arguments, "--status"), status);

    std::fputs (status.toRawUTF8(), stdout);
    return connected && saved ? 0 : 1;
}
