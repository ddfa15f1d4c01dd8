#include "device/alsa/AlsaMidiOutputPort.h"

#include "device/SendAbort.h"

#include <cerrno>
#include <limits>

namespace
{
    // Short enough that a send that should give up, or a device that has gone, is noticed
    // promptly.
    constexpr int waitSliceMs = 20;

    // Once the driver's buffer is empty the device gets nothing until the next write, so the
    // buffer is looked at often while it empties: each look's delay is time lost on the wire.
    constexpr int queueCheckMs = 2;

    // How closing lets a working device take what the driver still holds before it is dropped:
    // closing in the middle of an update must not wait for the device to take it all.
    constexpr int closeWaitMs = 200;

    // A drain that takes this long may have been cut short by the driver's own limit: Linux's USB
    // MIDI driver waits at most 50 ms for the transfers under way, and returns sooner once they
    // are done.
    constexpr int drainCutMs = 40;

    // The longest that the transfers under way once the buffer is empty can take: seven transfers
    // of 48 bytes on a full-speed USB MIDI device, at a DIN cable's 3,125 bytes a second, are
    // 108 ms. Until then a drain that the driver cut short is repeated, so that a pause which
    // follows starts when the device has the last byte, not up to 60 ms before.
    constexpr int transfersInFlightMs = 150;

    // A signal that reaches the thread while the driver waits ends the call with EINTR; the device
    // is as it was, so the call is made again.
    template <typename DriverCall>
    int retryInterrupted (DriverCall call)
    {
        for (;;)
        {
            const auto result = call();

            if (result != -EINTR)
                return result;
        }
    }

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

        while (getNumBytesQueued() > 0 && millisecondsSince (start) < (juce::uint32) closeWaitMs)
            juce::Thread::sleep (queueCheckMs);

        const auto queued = getNumBytesQueued();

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

    // Nothing written since the driver last ran dry: all there is to learn is whether the device
    // is still there.
    if (driverIdle)
        return getNumBytesQueued() >= 0 || fail();

    return letDriverRunDry();
}

//==============================================================================
bool AlsaMidiOutputPort::handOver (bool everything)
{
    size_t numSent = 0;
    auto lastProgress = juce::Time::getMillisecondCounter();

    while (numSent < gathered.size())
    {
        if (SendAbort::shouldGiveUp())
            return giveUp();

        if (! driverIdle)
        {
            const auto queued = getNumBytesQueued();

            if (queued < 0)
                return fail();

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
            return fail();

        if (millisecondsSince (lastProgress) >= (juce::uint32) stallLimitMs)
            return giveUp();

        const auto ready = device->waitUntilReady (waitSliceMs);

        if (ready < 0)
            return fail();
    }

    gathered.erase (gathered.begin(), gathered.begin() + (std::ptrdiff_t) numSent);
    return true;
}

bool AlsaMidiOutputPort::letDriverRunDry()
{
    if (! waitForEmptyQueue (stallLimitMs))
        return false;

    const auto emptiedAt = juce::Time::getMillisecondCounter();

    for (;;)
    {
        const auto drainStart = juce::Time::getMillisecondCounter();
        const auto result = retryInterrupted ([this] { return device->drain(); });

        if (result < 0)
            return fail();

        if (millisecondsSince (drainStart) < (juce::uint32) drainCutMs
             || millisecondsSince (emptiedAt) >= (juce::uint32) transfersInFlightMs)
            break;
    }

    driverIdle = true;
    return true;
}

int AlsaMidiOutputPort::getNumBytesQueued()
{
    return retryInterrupted ([this] { return device->getNumBytesQueued(); });
}

bool AlsaMidiOutputPort::fail()
{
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
        const auto queued = getNumBytesQueued();

        if (queued < 0)
            return fail();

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

        if (SendAbort::shouldGiveUp())
            return false;

        juce::Thread::sleep (queueCheckMs);
    }
}
