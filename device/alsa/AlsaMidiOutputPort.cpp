#include "device/alsa/AlsaMidiOutputPort.h"

#include <cerrno>
#include <limits>

namespace
{
    // Short enough that a thread asked to stop, or a device that has gone, is noticed promptly.
    constexpr int waitSliceMs = 20;

    // The driver's buffer holds a few milliseconds of bytes at MIDI's rate, so it is looked at
    // often while it empties.
    constexpr int queueCheckMs = 2;

    // How long closing lets a working device take what the driver still holds before it is
    // dropped: closing in the middle of an update must not wait for the device to take it all.
    constexpr int closeWaitMs = 200;

    juce::uint32 millisecondsSince (juce::uint32 start)
    {
        return juce::Time::getMillisecondCounter() - start;
    }
}

AlsaMidiOutputPort::AlsaMidiOutputPort (std::unique_ptr<RawMidiDevice> openDevice, int stallLimit)
    : device (std::move (openDevice)),
      stallLimitMs (stallLimit),
      safeQueueDepth (juce::jmax (1, device->getBufferSize() / 4)),
      gatherLimit (juce::jmax (1, device->getBufferSize() / 2))
{
}

AlsaMidiOutputPort::~AlsaMidiOutputPort()
{
    if (! gone)
    {
        const auto start = juce::Time::getMillisecondCounter();

        while (device->getNumBytesQueued() > 0 && millisecondsSince (start) < (juce::uint32) closeWaitMs)
            juce::Thread::sleep (queueCheckMs);

        const auto queued = device->getNumBytesQueued();

        if (queued > 0)
            device->drop();

        gone = queued < 0;
    }

    // Closing makes Linux wait up to ten seconds for what a gone device left in the driver, and
    // nothing can drop it any more; the process may end meanwhile, which ends that wait too.
    if (gone)
        juce::Thread::launch ([closing = std::shared_ptr<RawMidiDevice> (std::move (device))]() mutable { closing.reset(); });
}

//==============================================================================
bool AlsaMidiOutputPort::sendMessageNow (const juce::MidiMessage& message)
{
    if (gone)
        return false;

    const auto* data = message.getRawData();
    gathered.insert (gathered.end(), data, data + message.getRawDataSize());
    return handOver (false);
}

bool AlsaMidiOutputPort::waitUntilSent()
{
    if (gone || ! handOver (true))
        return false;

    return letDriverRunDry();
}

//==============================================================================
bool AlsaMidiOutputPort::handOver (bool everything)
{
    size_t numSent = 0;
    auto lastProgress = juce::Time::getMillisecondCounter();

    while (numSent < gathered.size())
    {
        if (juce::Thread::currentThreadShouldExit())
            return giveUp();

        if (! driverIdle)
        {
            const auto queued = device->getNumBytesQueued();

            if (queued < 0)
                return fail (queued);

            if (queued < safeQueueDepth)
            {
                if (! everything && (int) (gathered.size() - numSent) < gatherLimit)
                    break;

                if (! letDriverRunDry())
                    return giveUp();

                lastProgress = juce::Time::getMillisecondCounter();
            }
        }

        const auto written = device->write (gathered.data() + numSent, (int) (gathered.size() - numSent));

        if (written > 0)
        {
            numSent += (size_t) written;
            driverIdle = false;
            lastProgress = juce::Time::getMillisecondCounter();
            continue;
        }

        if (written < 0 && written != -EINTR)
            return fail (written);

        if (millisecondsSince (lastProgress) >= (juce::uint32) stallLimitMs)
            return giveUp();

        const auto ready = device->waitUntilReady (waitSliceMs);

        if (ready < 0)
            return fail (ready);
    }

    gathered.erase (gathered.begin(), gathered.begin() + (std::ptrdiff_t) numSent);
    return true;
}

bool AlsaMidiOutputPort::letDriverRunDry()
{
    if (! waitForEmptyQueue (stallLimitMs))
        return false;

    const auto result = device->drain();

    if (result < 0)
        return fail (result);

    driverIdle = true;
    return true;
}

bool AlsaMidiOutputPort::fail (int error)
{
    if (error != -EINTR)
        gone = true;

    return giveUp();
}

bool AlsaMidiOutputPort::giveUp()
{
    gathered.clear();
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
