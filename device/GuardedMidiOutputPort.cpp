#include "device/GuardedMidiOutputPort.h"

#include "device/SendAbort.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
    using Clock = std::chrono::steady_clock;

    // How often a waiting caller looks at its thread's exit flag and the stall limit.
    constexpr std::chrono::milliseconds waitSlice { 10 };

    // How long a caller that has been asked to stop still waits for a call under way. The caller
    // may be a thread that goes on after it has been asked to stop (the Varnet procedure, once
    // the device is burning), and a driver that is merely slow comes back well within this.
    constexpr std::chrono::milliseconds stopGrace { 200 };

    // The slowest wire a MIDI output may drive: a DIN cable at 31,250 baud.
    constexpr int cableBytesPerSecond = 3125;
}

//==============================================================================
// What the guard and its thread share. It lives as long as either of them needs it: when the guard
// goes while a call is out, the thread is its last owner.
struct GuardedMidiOutputPort::Worker
{
    explicit Worker (std::unique_ptr<MidiOutputPort> portToUse)
        : port (std::move (portToUse))
    {
    }

    // The guard's thread: makes each requested call without holding the lock, so that a caller
    // can always give up, and frees the port once the guard has gone and no call is out.
    void run()
    {
        std::unique_lock<std::mutex> sl (lock);

        for (;;)
        {
            changed.wait (sl, [this] { return numRequested != numFinished || closing; });

            if (numRequested == numFinished)
                break;

            // Nobody touches the message while a call is out: a caller waits for the thread to
            // be free before it writes the next one.
            const auto sending = hasMessage;
            sl.unlock();
            const auto succeeded = sending ? port->sendMessageNow (message) : port->waitUntilSent();
            sl.lock();

            result = succeeded;
            ++numFinished;
            changed.notify_all();
        }

        sl.unlock();
        port.reset();
    }

    // The time limits of one call.
    struct Limits
    {
        Clock::time_point stalledAt;
        Clock::time_point givenUpAt = Clock::time_point::max();
    };

    // Waits in slices until the condition holds: false when the stall limit passes first (the port
    // then counts as stalled), or when the calling thread has been asked to stop and the call has
    // not come back within the grace that follows.
    template <typename Condition>
    bool waitUntil (std::unique_lock<std::mutex>& sl, Limits& limits, Condition condition)
    {
        while (! condition())
        {
            if (stalled)
                return false;

            changed.wait_for (sl, waitSlice);

            if (condition())
                break;

            const auto now = Clock::now();

            if (now >= limits.stalledAt)
            {
                stalled = true;
                return false;
            }

            if (limits.givenUpAt == Clock::time_point::max() && SendAbort::shouldGiveUp())
                limits.givenUpAt = now + stopGrace;

            if (now >= limits.givenUpAt)
                return false;
        }

        return true;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::unique_ptr<MidiOutputPort> port;
    juce::MidiMessage message;
    bool hasMessage = false;
    bool result = false;
    bool stalled = false;
    bool closing = false;
    juce::uint64 numRequested = 0, numFinished = 0;
};

//==============================================================================
GuardedMidiOutputPort::GuardedMidiOutputPort (std::unique_ptr<MidiOutputPort> portToGuard, int stallLimitMilliseconds)
    : stallLimitMs (stallLimitMilliseconds),
      worker (std::make_shared<Worker> (std::move (portToGuard)))
{
    jassert (worker->port != nullptr);
    thread = std::thread ([sharedWorker = worker] { sharedWorker->run(); });
}

GuardedMidiOutputPort::~GuardedMidiOutputPort()
{
    bool callIsOut = false;

    {
        const std::lock_guard<std::mutex> sl (worker->lock);
        worker->closing = true;
        callIsOut = worker->numRequested != worker->numFinished;
        worker->changed.notify_all();
    }

    // A call that has not come back may never do so; the thread then owns what it needs.
    if (callIsOut)
        thread.detach();
    else
        thread.join();
}

std::unique_ptr<MidiOutputPort> GuardedMidiOutputPort::wrap (std::unique_ptr<MidiOutputPort> portToGuard)
{
    if (portToGuard == nullptr)
        return {};

    return std::make_unique<GuardedMidiOutputPort> (std::move (portToGuard));
}

//==============================================================================
bool GuardedMidiOutputPort::sendMessageNow (const juce::MidiMessage& message)
{
    return call (&message);
}

bool GuardedMidiOutputPort::waitUntilSent()
{
    return call (nullptr);
}

bool GuardedMidiOutputPort::isStalled() const
{
    const std::lock_guard<std::mutex> sl (worker->lock);
    return worker->stalled;
}

bool GuardedMidiOutputPort::call (const juce::MidiMessage* message)
{
    auto& w = *worker;
    const auto cableTimeMs = message != nullptr ? (juce::int64) message->getRawDataSize() * 1000 / cableBytesPerSecond : 0;
    Worker::Limits limits { Clock::now() + std::chrono::milliseconds (stallLimitMs + cableTimeMs) };

    std::unique_lock<std::mutex> sl (w.lock);

    // A call whose caller stopped waiting for it may still be out; it must come back first.
    if (w.stalled || ! w.waitUntil (sl, limits, [&w] { return w.numRequested == w.numFinished; }))
        return false;

    w.hasMessage = message != nullptr;

    if (message != nullptr)
        w.message = *message;

    const auto ticket = ++w.numRequested;
    w.changed.notify_all();

    return w.waitUntil (sl, limits, [&w, ticket] { return w.numFinished >= ticket; }) && w.result;
}
