#pragma once

#include "device/alsa/RawMidiDevice.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

//==============================================================================
/**
    A raw MIDI device of a test's making, safe to use from the port's thread and the test's.

    As an output it has a buffer, like the kernel's: write() fills it as far as there is room,
    and the device takes bytes out of it at its own pace, a few at each of the port's calls, or
    none once it is stalled. It can hold bytes in transfers beyond its buffer, which drain()
    waits for only so long. Like Linux's USB MIDI driver, it keeps sending from the buffer once a
    write has started it and stops only at drain() or drop(); a write that comes while it sends
    and has fewer bytes left than it takes at once is one that Linux 6.1 can garble, and is
    counted. As an input it hands out the bytes the test feeds it. It can be
    made to fail with an error from any chosen point on, as a device that has gone does.

    The test keeps the device and gives a port what open() returns, so that it can still look at
    the device after the port has closed it.
*/
class FakeRawMidiDevice  : public RawMidiDevice
{
public:
    /** bufferSize bytes of buffer; the device takes bytesPerCall out of it at each port call. */
    explicit FakeRawMidiDevice (int bufferSize = 32, int bytesPerCall = 8);

    /** A handle on this device for a port to own; the device must outlive it. */
    std::unique_ptr<RawMidiDevice> open();

    //==============================================================================
    /** The device takes this many bytes at each call from now on; 0 stalls it. */
    void setBytesPerCall (int numBytes);

    /** From now on the device takes bytes at this rate, as a paced wire does, whatever the calls. */
    void setBytesPerSecond (int rate);

    /** Every later call answers with error, once the device has taken numBytesTaken bytes
        (counting all that it took so far). */
    void failAfter (int numBytesTaken, int error);

    /** Answers one later write() with error and works normally again afterwards. */
    void interruptNextWrite (int error);

    /** How many bytes the sending driver takes at once: a write that finds it sending with
        fewer queued is counted by getNumRacyWrites(). 0, the default, counts none. */
    void setDriverReach (int numBytes);

    /** Makes the driver take up to numBytes out of its buffer into transfers, which the device
        then takes at its pace, and drain() wait for those for at most drainLimitMs, as Linux's
        USB MIDI driver does with 50 ms. */
    void setTransfersInFlight (int numBytes, int drainLimitMs);

    /** Answers the next drain(), or the next getNumBytesQueued(), with error and works normally
        again afterwards, as a call that a signal interrupted. */
    void interruptNextDrain (int error);
    void interruptNextStatus (int error);

    /** Makes the closing of every handle wait until releaseCloses(), as Linux's close does for
        bytes that a gone device left in the driver. */
    void holdCloses();
    void releaseCloses();

    /** Puts bytes in front of the next write(), so that the buffer starts full. */
    void fillBuffer (int numBytes);

    /** Makes the bytes available to read(). */
    void feed (const std::vector<juce::uint8>& bytes);

    //==============================================================================
    /** Every byte written to the device, in order. */
    std::vector<juce::uint8> getWritten() const;

    /** How many bytes the device itself has taken out of the buffer. */
    int getNumTaken() const;

    /** How many calls of any kind the port made. */
    int getNumCalls() const;

    /** How often drain() and drop() were called, and how many bytes were queued at the first drain. */
    int getNumDrains() const;
    int getNumDrops() const;
    int getQueuedAtFirstDrain() const;

    /** How many handles from open() have been deleted. */
    int getNumCloses() const;

    /** Waits up to timeoutMs until that many handles have been deleted. */
    bool waitForCloses (int numCloses, int timeoutMs) const;

    /** How many writes found the driver sending with fewer bytes queued than it takes at once. */
    int getNumRacyWrites() const;

    //==============================================================================
    int write (const juce::uint8* data, int numBytes) override;
    int read (juce::uint8* destination, int maxBytes) override;
    int waitUntilReady (int timeoutMs) override;
    int getNumBytesQueued() override;
    int drain() override;
    void drop() override;
    int getBufferSize() const override;

private:
    class Handle;

    // Lets the device take its bytes and says whether it has failed; called with the lock held.
    int advance();

    // The bytes still in the driver's buffer, not yet in a transfer; called with the lock held.
    int getBuffered() const;

    mutable std::mutex lock;
    std::condition_variable inputArrived;
    mutable std::condition_variable closesChanged;
    const int bufferSize;
    int bytesPerCall;
    int bytesPerSecond = 0, takenWhenPaced = 0;
    double pacedSinceMs = 0.0;
    int queued = 0, taken = 0, calls = 0;
    int failurePoint = -1, failureError = 0, pendingWriteError = 0;
    int drains = 0, drops = 0, queuedAtFirstDrain = -1, closes = 0;
    int driverReach = 0, racyWrites = 0;
    int inFlightReach = 0, drainLimitMs = 0, pendingDrainError = 0, pendingStatusError = 0;
    bool sending = false, closesHeld = false;
    std::vector<juce::uint8> written, input;
};
