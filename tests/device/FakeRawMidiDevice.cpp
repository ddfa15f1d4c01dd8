/*
 * Simulates a raw MIDI device for tests, with all of its state behind one mutex so that the port's
 * thread and the test's thread can both use it. A Handle from open() forwards each port call to
 * the device; when it is deleted it waits while closes are held, then counts the close. Each
 * port-facing call except drop() first runs advance(). That lets the device take bytes out of its
 * queue, per call or by elapsed time when paced, and reports the failure error once the taken
 * count reaches the failure point. The test sets behaviour through the setters and reads the
 * counters afterwards; inputArrived wakes waitUntilReady() and closesChanged wakes closing handles
 * and waitForCloses().
 */
#include "FakeRawMidiDevice.h"

#include <utility>

class FakeRawMidiDevice::Handle  : public RawMidiDevice
{
public:
    explicit Handle (FakeRawMidiDevice& fake)  : device (fake) {}

    ~Handle() override
    {
        {
            std::unique_lock<std::mutex> sl (device.lock);
            // Blocks the deleting thread until releaseCloses() clears closesHeld; the count rises
            // only after that, so waitForCloses() sees a close only once it has finished.
            device.closesChanged.wait (sl, [this] { return ! device.closesHeld; });
            ++device.closes;
        }

        device.closesChanged.notify_all();
    }

    int write (const juce::uint8* data, int numBytes) override      { return device.write (data, numBytes); }
    int read (juce::uint8* destination, int maxBytes) override      { return device.read (destination, maxBytes); }
    int waitUntilReady (int timeoutMs) override                     { return device.waitUntilReady (timeoutMs); }
    int getNumBytesQueued() override                                { return device.getNumBytesQueued(); }
    int drain() override                                            { return device.drain(); }
    void drop() override                                            { device.drop(); }
    int getBufferSize() const override                              { return device.getBufferSize(); }

private:
    FakeRawMidiDevice& device;
};

//==============================================================================
FakeRawMidiDevice::FakeRawMidiDevice (int size, int perCall)
    : bufferSize (size), bytesPerCall (perCall)
{
}

std::unique_ptr<RawMidiDevice> FakeRawMidiDevice::open()
{
    return std::make_unique<Handle> (*this);
}

void FakeRawMidiDevice::setBytesPerCall (int numBytes)
{
    const std::lock_guard<std::mutex> sl (lock);
    bytesPerCall = numBytes;
}

void FakeRawMidiDevice::setBytesPerSecond (int rate)
{
    const std::lock_guard<std::mutex> sl (lock);
    bytesPerSecond = rate;
    // Pacing starts over from now, so only bytes taken after this call count against the rate.
    takenWhenPaced = taken;
    pacedSinceMs = juce::Time::getMillisecondCounterHiRes();
}

void FakeRawMidiDevice::failAfter (int numBytesTaken, int error)
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        failurePoint = numBytesTaken;
        failureError = error;
    }

    // Wakes a waiting waitUntilReady(), so it returns the error at once instead of after its full
    // timeout.
    inputArrived.notify_all();
}

void FakeRawMidiDevice::interruptNextWrite (int error)
{
    const std::lock_guard<std::mutex> sl (lock);
    pendingWriteError = error;
}

void FakeRawMidiDevice::setDriverReach (int numBytes)
{
    const std::lock_guard<std::mutex> sl (lock);
    driverReach = numBytes;
}

void FakeRawMidiDevice::setTransfersInFlight (int numBytes, int limitMs)
{
    const std::lock_guard<std::mutex> sl (lock);
    inFlightReach = numBytes;
    drainLimitMs = limitMs;
}

void FakeRawMidiDevice::interruptNextDrain (int error)
{
    const std::lock_guard<std::mutex> sl (lock);
    pendingDrainError = error;
}

void FakeRawMidiDevice::interruptNextStatus (int error)
{
    const std::lock_guard<std::mutex> sl (lock);
    pendingStatusError = error;
}

void FakeRawMidiDevice::holdCloses()
{
    const std::lock_guard<std::mutex> sl (lock);
    closesHeld = true;
}

void FakeRawMidiDevice::releaseCloses()
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        closesHeld = false;
    }

    closesChanged.notify_all();
}

void FakeRawMidiDevice::fillBuffer (int numBytes)
{
    const std::lock_guard<std::mutex> sl (lock);
    // Capped at the buffer size: with 32 bytes of buffer and 30 queued, filling 8 leaves 32.
    queued = juce::jmin (bufferSize, queued + numBytes);
}

void FakeRawMidiDevice::feed (const std::vector<juce::uint8>& bytes)
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        input.insert (input.end(), bytes.begin(), bytes.end());
    }

    inputArrived.notify_all();
}

std::vector<juce::uint8> FakeRawMidiDevice::getWritten() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return written;
}

int FakeRawMidiDevice::getNumTaken() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return taken;
}

int FakeRawMidiDevice::getNumCalls() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return calls;
}

int FakeRawMidiDevice::getNumDrains() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return drains;
}

int FakeRawMidiDevice::getNumDrops() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return drops;
}

int FakeRawMidiDevice::getQueuedAtFirstDrain() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return queuedAtFirstDrain;
}

int FakeRawMidiDevice::getNumCloses() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return closes;
}

bool FakeRawMidiDevice::waitForCloses (int numCloses, int timeoutMs) const
{
    std::unique_lock<std::mutex> sl (lock);
    // False means the count was still short when the time ran out; the predicate also covers
    // spurious wakeups.
    return closesChanged.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&] { return closes >= numCloses; });
}

int FakeRawMidiDevice::getNumRacyWrites() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return racyWrites;
}

int FakeRawMidiDevice::getBufferSize() const
{
    return bufferSize;
}

//==============================================================================
int FakeRawMidiDevice::advance()
{
    // Counts each call that reaches advance(), failing ones too; waitUntilReady() and drain() can
    // count more than once.
    ++calls;

    // Once the failure point is reached, every call fails before any byte is taken.
    if (failurePoint >= 0 && taken >= failurePoint)
        return failureError;

    auto numTaken = juce::jmin (queued, bytesPerCall);

    if (bytesPerSecond > 0)
    {
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - pacedSinceMs;
        // Bytes due since pacing began, less those already taken. At 1000 bytes per second, 5 ms
        // after setBytesPerSecond() with 3 taken since, 2 are due, and jlimit keeps the result
        // between 0 and what is queued.
        const auto due = (int) (elapsedMs * bytesPerSecond / 1000.0) - (taken - takenWhenPaced);
        numTaken = juce::jlimit (0, queued, due);
    }

    if (failurePoint >= 0)
        numTaken = juce::jmin (numTaken, failurePoint - taken);

    queued -= numTaken;
    taken += numTaken;
    return 0;
}

int FakeRawMidiDevice::getBuffered() const
{
    // Bytes up to inFlightReach sit in transfers and leave room free: with 10 queued and a reach
    // of 4, 6 count as buffered, and with 3 queued, none.
    return juce::jmax (0, queued - inFlightReach);
}

int FakeRawMidiDevice::write (const juce::uint8* data, int numBytes)
{
    const std::lock_guard<std::mutex> sl (lock);

    // Advancing first lets the device free room before the space is measured.
    if (const auto error = advance())
        return error;

    if (pendingWriteError != 0)
        return std::exchange (pendingWriteError, 0);

    // Only what fits is kept. With 32 bytes of buffer, 28 buffered and 10 offered, 4 are accepted
    // and the caller keeps the rest.
    const auto numAccepted = juce::jmin (numBytes, bufferSize - getBuffered());

    if (numAccepted > 0)
    {
        // A write that finds the driver already sending with fewer than driverReach bytes queued
        // is counted; with driverReach 0 nothing is ever below it.
        if (sending && queued < driverReach)
            ++racyWrites;

        sending = true;
    }

    written.insert (written.end(), data, data + numAccepted);
    queued += numAccepted;
    return numAccepted;
}

int FakeRawMidiDevice::read (juce::uint8* destination, int maxBytes)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (const auto error = advance())
        return error;

    const auto numRead = juce::jmin (maxBytes, (int) input.size());
    std::copy (input.begin(), input.begin() + numRead, destination);
    // Bytes read are removed so each is handed out once; with no input the answer is 0.
    input.erase (input.begin(), input.begin() + numRead);
    return numRead;
}

int FakeRawMidiDevice::waitUntilReady (int timeoutMs)
{
    std::unique_lock<std::mutex> sl (lock);

    if (const auto error = advance())
        return error;

    if (getBuffered() < bufferSize || ! input.empty())
        return 1;

    // A full output buffer or an empty input: the wait lasts its time unless bytes are fed, or
    // until a paced device has taken its next byte.
    const auto waitMs = bytesPerSecond > 0 ? juce::jmin (timeoutMs, 1) : timeoutMs;
    // A paced device waits at most 1 ms, so elapsed time can free room before the next check. The
    // wait also ends once bytes are fed or the failure point is reached.
    inputArrived.wait_for (sl, std::chrono::milliseconds (waitMs),
                           [this] { return ! input.empty() || (failurePoint >= 0 && taken >= failurePoint); });

    // Advances again, so bytes taken during the wait count before readiness is answered.
    if (const auto error = advance())
        return error;

    return getBuffered() < bufferSize || ! input.empty() ? 1 : 0;
}

int FakeRawMidiDevice::getNumBytesQueued()
{
    const std::lock_guard<std::mutex> sl (lock);

    if (const auto error = advance())
        return error;

    if (pendingStatusError != 0)
        return std::exchange (pendingStatusError, 0);

    // Only buffered bytes are reported, so the answer can be 0 while transfers still hold bytes.
    return getBuffered();
}

int FakeRawMidiDevice::drain()
{
    std::unique_lock<std::mutex> sl (lock);

    // Counted before anything can fail, and the first call records what was buffered before the
    // device takes more.
    if (drains++ == 0)
        queuedAtFirstDrain = getBuffered();

    if (const auto error = advance())
        return error;

    if (pendingDrainError != 0)
        return std::exchange (pendingDrainError, 0);

    // The transfers under way, waited for up to the driver's limit.
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // Waits only when transfers are set up. The lock is dropped around each 1 ms sleep so the
    // test's thread can use the device, and advance() runs after each sleep so bytes keep being
    // taken; after drainLimitMs it returns 0 even with bytes left.
    while (queued > 0 && inFlightReach > 0 && juce::Time::getMillisecondCounterHiRes() - start < drainLimitMs)
    {
        sl.unlock();
        juce::Thread::sleep (1);
        sl.lock();

        if (const auto error = advance())
            return error;
    }

    if (queued == 0)
        sending = false;

    return 0;
}

void FakeRawMidiDevice::drop()
{
    const std::lock_guard<std::mutex> sl (lock);
    ++drops;
    // Dropped bytes are discarded without counting as taken.
    queued = 0;
    sending = false;
}
