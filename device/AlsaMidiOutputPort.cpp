#include "device/AlsaMidiOutputPort.h"

#include <cerrno>
#include <limits>

namespace
{
    // Short enough that a thread asked to stop, or a device that has gone, is noticed promptly.
    constexpr int waitSliceMs = 20;

    // The driver's buffer holds a few milliseconds of bytes at MIDI's rate, so it is looked at
    // often while it empties.
    constexpr int queueCheckMs = 2;

    // How long closing lets a healthy device take what is still queued before it is dropped, so
    // that closing a stuck device does not make the kernel wait for it.
    constexpr int closeWaitMs = 200;

    juce::uint32 millisecondsSince (juce::uint32 start)
    {
        return juce::Time::getMillisecondCounter() - start;
    }
}

AlsaMidiOutputPort::AlsaMidiOutputPort (std::unique_ptr<RawMidiDevice> openDevice, int stallLimit)
    : device (std::move (openDevice)),
      stallLimitMs (stallLimit)
{
    jassert (device != nullptr);
}

AlsaMidiOutputPort::~AlsaMidiOutputPort()
{
    if (! gone && ! waitForEmptyQueue (closeWaitMs))
        device->drop();
}

//==============================================================================
bool AlsaMidiOutputPort::sendMessageNow (const juce::MidiMessage& message)
{
    if (gone)
        return false;

    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    auto numSent = 0;
    auto lastProgress = juce::Time::getMillisecondCounter();

    while (numSent < size)
    {
        if (juce::Thread::currentThreadShouldExit())
            return false;

        const auto written = device->write (data + numSent, size - numSent);

        if (written > 0)
        {
            numSent += written;
            lastProgress = juce::Time::getMillisecondCounter();
            continue;
        }

        if (written < 0 && written != -EINTR)
            return fail (written);

        if (millisecondsSince (lastProgress) >= (juce::uint32) stallLimitMs)
            return false;

        const auto ready = device->waitUntilReady (waitSliceMs);

        if (ready < 0)
            return fail (ready);
    }

    return true;
}

bool AlsaMidiOutputPort::waitUntilSent()
{
    if (gone || ! waitForEmptyQueue (stallLimitMs))
        return false;

    const auto result = device->drain();
    return result >= 0 || fail (result);
}

//==============================================================================
bool AlsaMidiOutputPort::fail (int error)
{
    if (error != -EINTR)
        gone = true;

    return false;
}

bool AlsaMidiOutputPort::waitForEmptyQueue (int limitMs)
{
    auto lastProgress = juce::Time::getMillisecondCounter();
    auto fewestQueued = std::numeric_limits<int>::max();

    for (;;)
    {
        const auto queued = device->getNumBytesQueued();

        if (queued < 0)
            return fail (queued);

        if (queued == 0)
            return true;

        if (queued < fewestQueued)
        {
            fewestQueued = queued;
            lastProgress = juce::Time::getMillisecondCounter();
        }
        else if (millisecondsSince (lastProgress) >= (juce::uint32) limitMs)
        {
            return false;
        }

        if (juce::Thread::currentThreadShouldExit())
            return false;

        juce::Thread::sleep (queueCheckMs);
    }
}
