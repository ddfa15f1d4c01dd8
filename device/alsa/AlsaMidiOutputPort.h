#pragma once

#include "device/MidiOutputPort.h"
#include "device/alsa/RawMidiDevice.h"

#include <memory>
#include <vector>

//==============================================================================
/**
    A MIDI output that sends at the pace of the device: sendMessageNow() hands the message to the
    raw MIDI driver as fast as the driver takes it, and waits while the driver's buffer is full.

    Linux 6.1's raw MIDI write reserves its place in the driver's buffer before it copies the
    caller's bytes in, and a driver that is sending meanwhile may take that place first and send
    whatever it held before. So a write never goes to a busy driver whose buffer is almost empty.
    While the driver is in that state, messages are gathered here until there are enough of them
    to refill its buffer; the driver is then let run dry and the gathered bytes go in one write.
    waitUntilSent() hands over whatever is gathered first, so a pause or a wait for an answer
    always follows bytes that are on their way.

    Nothing is dropped and nothing waits without a limit: a device that takes no byte for the
    stall limit, a device that has gone, or a send that is to give up (SendAbort) ends the send
    with false, and what was gathered is then given up. Once the device has gone every later call
    fails at once. A signal that interrupts a driver call fails nothing: the call is made again.
*/
class AlsaMidiOutputPort  : public MidiOutputPort
{
public:
    /** Sends through an open raw MIDI output; stallLimitMs is how long the device may take nothing
        before a send or a wait gives up. */
    explicit AlsaMidiOutputPort (std::unique_ptr<RawMidiDevice> device, int stallLimitMs = defaultStallLimitMs);

    /** Gives the device a moment to take what is already in the driver, drops the rest and closes
        it. A device that has gone is closed on a thread of its own: the kernel may wait seconds
        for bytes that can no longer leave. */
    ~AlsaMidiOutputPort() override;

    //==============================================================================
    bool sendMessageNow (const juce::MidiMessage& message) override;

    /** Hands over what is gathered, waits until the driver's buffer is empty and then until the
        device has taken the transfers already under way: Linux's USB MIDI driver gives up its
        own wait for them after 50 ms, which at a DIN cable's pace is half of what they can take.
        Bounded by the stall limit and SendAbort. With nothing sent since the last wait it only
        asks the driver whether the device is still there. */
    bool waitUntilSent() override;

    /** Every wait of this port ends at the stall limit, so it needs no guard. */
    bool boundsItsOwnWaits() const override                     { return true; }

    /** True once the device has answered with an error: it has gone. */
    bool hasGone() const noexcept                           { return gone; }

    /** How many bytes are gathered and not yet handed to the driver. */
    int getNumBytesGathered() const noexcept                { return (int) gathered.size(); }

    static constexpr int defaultStallLimitMs = 3000;

private:
    bool handOver (bool everything);
    bool letDriverRunDry();
    int getNumBytesQueued();
    bool fail();
    bool giveUp();
    bool waitForEmptyQueue (int limitMs);

    std::unique_ptr<RawMidiDevice> device;
    const int stallLimitMs;

    // A busy driver with fewer bytes than this in its buffer could reach a write's place before
    // the write has filled it: a USB MIDI driver takes up to seven transfers at once, 336 bytes at
    // full speed, and the device goes on taking bytes between the look at the buffer and the
    // write. Gathering stops at gatherLimit, which refills the driver's buffer well above that.
    const int safeQueueDepth, gatherLimit;

    std::vector<juce::uint8> gathered;
    bool driverIdle = true, gone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaMidiOutputPort)
};
