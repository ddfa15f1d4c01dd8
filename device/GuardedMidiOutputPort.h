#pragma once

#include "device/MidiOutputPort.h"

#include <memory>
#include <thread>

//==============================================================================
/**
    A port around another whose driver calls may block without limit, so that nobody ever waits
    on them for long.

    Every call of the wrapped port runs on a thread of the guard's own, one at a time, while the
    caller waits for it in short slices. The caller gives up with false when its juce::Thread has
    been asked to stop and the call is not back a moment later, or when the call has not come back
    within the stall limit; the port then counts as stalled, and every later call fails at once
    without reaching the wrapped port. It is meant for one sending thread, as the protocol is.

    Deleting the guard never waits for a call that has not come back: its thread keeps the wrapped
    port and frees it, with everything it shares with the guard, if the call ever returns. A thread
    still stuck when the program ends is ended with the process.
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

    /** The port inside a guard, or nullptr when there is no port. */
    static std::unique_ptr<MidiOutputPort> wrap (std::unique_ptr<MidiOutputPort> portToGuard);

    //==============================================================================
    bool sendMessageNow (const juce::MidiMessage& message) override;
    bool waitUntilSent() override;

    /** True once a call has taken longer than the stall limit. */
    bool isStalled() const;

    /** How long a short message may take before the port counts as stalled. */
    static constexpr int defaultStallLimitMs = 3000;

private:
    //==============================================================================
    struct Worker;

    bool call (const juce::MidiMessage* message);

    const int stallLimitMs;
    std::shared_ptr<Worker> worker;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuardedMidiOutputPort)
};
