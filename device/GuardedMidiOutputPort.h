#pragma once

#include "device/MidiOutputPort.h"

#include <atomic>
#include <memory>
#include <thread>

//==============================================================================
/**
    A port around another whose driver calls may block without limit, so that nobody ever waits
    on them for long.

    Every call of the wrapped port runs on a thread of the guard's own, in order. A message is
    queued for that thread and sendMessageNow() returns at once while less than maxQueuedBytes
    wait; otherwise, and in waitUntilSent(), the caller waits in short slices. A caller gives up
    with false when its send should give up (see SendAbort) and what it waits for is not done a
    moment later, or when a driver call has not come back within the stall limit; the port then
    counts as stalled, the messages still queued are dropped, and every later call fails at once
    without reaching the wrapped port. A call that the wrapped port answers with false fails the
    call in which the caller learns of it and every later one. It is meant for one sending thread,
    as the protocol is.

    Deleting the guard, on any thread, never waits for a driver call. The wrapped port is closed
    on the message thread, and only while none of its calls is out: at once when the guard goes on
    the message thread while its thread is idle, otherwise through the message queue once the call
    under way has come back. A port whose call never comes back is let go, never closed: its
    device keeps it until the process ends. A device whose port may still be open is recognised by
    isWrappedPortOpen(), so that it is not opened a second time behind the stuck one.
*/
class GuardedMidiOutputPort  : public MidiOutputPort
{
public:
    //==============================================================================
    /** Takes over the port. The stall limit holds for a short message; a long one is given the
        time that it takes on a MIDI cable on top. */
    explicit GuardedMidiOutputPort (std::unique_ptr<MidiOutputPort> portToGuard,
                                    int stallLimitMilliseconds = defaultStallLimitMs);
    ~GuardedMidiOutputPort() override;

    //==============================================================================
    bool sendMessageNow (const juce::MidiMessage& message) override;
    bool waitUntilSent() override;

    /** True once a call has taken longer than the stall limit. */
    bool isStalled() const;

    /** A flag that reads true until the wrapped port has been closed; it outlives the guard, and
        stays true for good when the port has been let go. */
    std::shared_ptr<const std::atomic<bool>> isWrappedPortOpen() const    { return portOpen; }

    /** How long a short message may take before the port counts as stalled. */
    static constexpr int defaultStallLimitMs = 3000;

    /** How many bytes may wait for the guard's thread before a send waits for it. */
    static constexpr int maxQueuedBytes = 512;

private:
    //==============================================================================
    struct Worker;

    std::shared_ptr<std::atomic<bool>> portOpen;
    std::shared_ptr<Worker> worker;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuardedMidiOutputPort)
};
