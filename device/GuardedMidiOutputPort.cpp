#include "device/GuardedMidiOutputPort.h"

#include "device/SendAbort.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>

namespace
{
    using Clock = std::chrono::steady_clock;

    // How often a waiting caller asks whether its send should give up, and looks at the stall limit.
    constexpr std::chrono::milliseconds waitSlice { 10 };

    // How long a caller whose send should give up (see SendAbort) still waits for what it waits
    // for: a driver that is merely slow comes back well within this.
    constexpr std::chrono::milliseconds stopGrace { 200 };

    // The slowest wire a MIDI output may drive: a DIN cable at 31,250 baud.
    constexpr int cableBytesPerSecond = 3125;

    // A send that finds the queue full waits until it has run down to this, so that the caller is
    // woken once for many messages rather than once for each.
    constexpr int resumeAtQueuedBytes = GuardedMidiOutputPort::maxQueuedBytes / 2;

    // JUCE keeps the open devices of some platforms (WinMM's outputs, for one) in a list without a
    // lock that opening walks and grows on the message thread, so a port is closed there too.
    void closeOnMessageThread (std::unique_ptr<MidiOutputPort> port, std::shared_ptr<std::atomic<bool>> portOpen)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            port.reset();
            *portOpen = false;
            return;
        }

        // Held by a plain pointer: when no message loop runs any more, the message is dropped unrun
        // and the port is let go with the process rather than closed on this thread.
        auto* const portToClose = port.release();
        juce::MessageManager::callAsync ([portToClose, portOpen]
        {
            delete portToClose;
            *portOpen = false;
        });
    }
}

//==============================================================================
// What the guard and its thread share. It lives as long as either of them needs it: when the guard
// goes while a call is out, the thread is its last owner.
struct GuardedMidiOutputPort::Worker
{
    struct Request
    {
        juce::MidiMessage message;
        bool isWaitUntilSent;
    };

    Worker (std::unique_ptr<MidiOutputPort> portToUse, int stallLimitMilliseconds)
        : port (std::move (portToUse)), stallLimit (stallLimitMilliseconds)
    {
    }

    // The guard's thread: makes each queued call in order without holding the lock, so that a
    // caller can always give up, and has the port closed once the guard has gone and the call
    // under way, if any, has come back.
    void run (std::shared_ptr<std::atomic<bool>> portOpen)
    {
        std::unique_lock<std::mutex> sl (lock);

        for (;;)
        {
            workToDo.wait (sl, [this] { return ! queue.empty() || closing; });

            if (closing)
                break;

            const auto request = std::move (queue.front());
            queue.pop_front();
            queuedBytes -= request.message.getRawDataSize();

            const auto cableTime = std::chrono::milliseconds ((juce::int64) request.message.getRawDataSize() * 1000 / cableBytesPerSecond);
            callDeadline = Clock::now() + stallLimit + cableTime;
            callOut = true;

            sl.unlock();
            const auto succeeded = request.isWaitUntilSent ? port->waitUntilSent()
                                                           : port->sendMessageNow (request.message);
            sl.lock();

            callOut = false;
            ++numDone;

            if (! succeeded)
                failed = true;

            // Nothing queued behind a failure or a stall reaches the driver.
            if (failed || stalled)
                dropQueue();

            if (callerWaits && callerCanGoOn())
                progressMade.notify_all();
        }

        auto portToClose = std::move (port);
        sl.unlock();

        if (portToClose != nullptr)
            closeOnMessageThread (std::move (portToClose), std::move (portOpen));
    }

    bool callerCanGoOn() const
    {
        return failed || stalled || numDone >= awaitedTicket || queuedBytes <= awaitedQueuedBytes;
    }

    void dropQueue()
    {
        queue.clear();
        queuedBytes = 0;
    }

    // Waits in slices until the caller can go on: false when a call fails, when a driver call
    // passes its stall limit (the port then counts as stalled), or when the caller's send should
    // give up (see SendAbort) and it is still waiting once the grace that follows is over.
    bool waitUntilCallerCanGoOn (std::unique_lock<std::mutex>& sl)
    {
        auto givenUpAt = Clock::time_point::max();

        for (;;)
        {
            if (failed || stalled)
                return false;

            if (callerCanGoOn())
                return true;

            const auto now = Clock::now();

            if (callOut && now >= callDeadline)
            {
                stalled = true;
                dropQueue();
                return false;
            }

            if (givenUpAt == Clock::time_point::max() && SendAbort::shouldGiveUp())
                givenUpAt = now + stopGrace;

            if (now >= givenUpAt)
                return false;

            callerWaits = true;
            progressMade.wait_for (sl, waitSlice);
            callerWaits = false;
        }
    }

    std::mutex lock;
    std::condition_variable workToDo, progressMade;
    std::unique_ptr<MidiOutputPort> port;
    const std::chrono::milliseconds stallLimit;
    std::deque<Request> queue;
    int queuedBytes = 0;
    juce::uint64 numQueued = 0, numDone = 0;
    bool callOut = false;
    Clock::time_point callDeadline;
    bool failed = false, stalled = false, closing = false;

    // What the waiting caller waits for: a call done, or the queue run down.
    bool callerWaits = false;
    juce::uint64 awaitedTicket = std::numeric_limits<juce::uint64>::max();
    int awaitedQueuedBytes = -1;
};

//==============================================================================
GuardedMidiOutputPort::GuardedMidiOutputPort (std::unique_ptr<MidiOutputPort> portToGuard, int stallLimitMilliseconds)
    : portOpen (std::make_shared<std::atomic<bool>> (true)),
      worker (std::make_shared<Worker> (std::move (portToGuard), stallLimitMilliseconds))
{
    jassert (worker->port != nullptr);
    thread = std::thread ([sharedWorker = worker, flag = portOpen] { sharedWorker->run (flag); });
}

GuardedMidiOutputPort::~GuardedMidiOutputPort()
{
    std::unique_ptr<MidiOutputPort> idlePort;

    {
        const std::lock_guard<std::mutex> sl (worker->lock);
        worker->closing = true;
        worker->dropQueue();

        if (! worker->callOut)
            idlePort = std::move (worker->port);

        worker->workToDo.notify_all();
    }

    if (idlePort == nullptr)
    {
        // The driver has a call that may never come back. The thread keeps the port and has it
        // closed once the call is back; until then it is let go, closed on no thread at all.
        thread.detach();
        return;
    }

    // The thread is idle and leaves without touching the port, so this join is short.
    thread.join();
    closeOnMessageThread (std::move (idlePort), portOpen);
}

//==============================================================================
bool GuardedMidiOutputPort::sendMessageNow (const juce::MidiMessage& message)
{
    auto& w = *worker;
    const auto size = message.getRawDataSize();
    std::unique_lock<std::mutex> sl (w.lock);

    // Room for the message: it is queued at once. No room: the queue must run down first.
    w.awaitedTicket = std::numeric_limits<juce::uint64>::max();
    w.awaitedQueuedBytes = w.queuedBytes + size <= maxQueuedBytes ? maxQueuedBytes : resumeAtQueuedBytes;

    if (! w.waitUntilCallerCanGoOn (sl))
        return false;

    w.queue.push_back ({ message, false });
    w.queuedBytes += size;
    ++w.numQueued;
    w.workToDo.notify_one();
    return true;
}

bool GuardedMidiOutputPort::waitUntilSent()
{
    auto& w = *worker;
    std::unique_lock<std::mutex> sl (w.lock);

    if (w.failed || w.stalled)
        return false;

    w.queue.push_back ({ {}, true });
    w.awaitedTicket = ++w.numQueued;
    w.awaitedQueuedBytes = -1;
    w.workToDo.notify_one();

    return w.waitUntilCallerCanGoOn (sl);
}

bool GuardedMidiOutputPort::isStalled() const
{
    const std::lock_guard<std::mutex> sl (worker->lock);
    return worker->stalled;
}
