#include "device/alsa/AlsaMidiInputPort.h"

#include <array>
#include <cerrno>

namespace
{
    // How long the reading thread waits for bytes before it looks whether it should stop.
    constexpr int waitSliceMs = 20;
}

AlsaMidiInputPort::AlsaMidiInputPort (std::unique_ptr<RawMidiDevice> openDevice, juce::MidiInputCallback& inputCallback)
    : juce::Thread ("Raw MIDI Input"),
      device (std::move (openDevice)),
      callback (inputCallback),
      parser ([this] (const juce::MidiMessage& message) { callback.handleIncomingMidiMessage (nullptr, message); })
{
    jassert (device != nullptr);
}

AlsaMidiInputPort::~AlsaMidiInputPort()
{
    stop();
}

//==============================================================================
void AlsaMidiInputPort::start()
{
    startThread();
}

void AlsaMidiInputPort::stop()
{
    // The thread looks at its exit flag after every short wait, so it ends soon; it is never
    // killed, because it may be inside the callback.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void AlsaMidiInputPort::run()
{
    std::array<juce::uint8, 256> buffer;

    while (! threadShouldExit())
    {
        const auto ready = device->waitUntilReady (waitSliceMs);

        if (ready < 0)
            return;

        if (ready == 0)
            continue;

        const auto numRead = device->read (buffer.data(), (int) buffer.size());

        if (numRead > 0)
            parser.push (buffer.data(), numRead, juce::Time::getMillisecondCounterHiRes() * 0.001);
        else if (numRead < 0 && numRead != -EINTR)
            return;
    }
}
