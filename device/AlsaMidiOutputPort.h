#pragma once

#include "device/MidiOutputPort.h"
#include "device/RawMidiDevice.h"

#include <memory>

//==============================================================================
/**
    A MIDI output that sends at the pace of the device: sendMessageNow() hands the message to the
    raw MIDI driver as fast as the driver takes it and returns only once it has taken all of it.

    Nothing is dropped and nothing waits without a limit: a device that takes no byte for the
    stall limit, a device that has gone, or a calling thread that has been asked to stop ends the
    send with false. Once the device has gone every later call fails at once.
*/
class AlsaMidiOutputPort  : public MidiOutputPort
{
public:
    /** Sends through an open raw MIDI output; stallLimitMs is how long the device may take nothing
        before a send or a wait gives up. */
    explicit AlsaMidiOutputPort (std::unique_ptr<RawMidiDevice> device, int stallLimitMs = defaultStallLimitMs);

    /** Gives the device a moment to take what is still queued, drops the rest and closes it. */
    ~AlsaMidiOutputPort() override;

    //==============================================================================
    bool sendMessageNow (const juce::MidiMessage& message) override;

    /** Waits until the driver's buffer is empty and then for the driver to finish sending what it
        has already taken, both bounded by the stall limit and the calling thread's exit. */
    bool waitUntilSent() override;

    /** True once the device has answered with an error: it has gone. */
    bool hasGone() const noexcept                           { return gone; }

    static constexpr int defaultStallLimitMs = 3000;

private:
    bool fail (int error);
    bool waitForEmptyQueue (int limitMs);

    const std::unique_ptr<RawMidiDevice> device;
    const int stallLimitMs;
    bool gone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaMidiOutputPort)
};
