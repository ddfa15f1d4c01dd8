/*
 * Implements the test interface behind the protocol. Sends are numbered and, up to the failing
 * point, logged, handed to onSend and passed on to an optional output port. Replies queued by the
 * test are held in a byte queue under a mutex, and the condition variable wakes waitForData when
 * bytes arrive. Waits until sent are numbered separately and fail from their own point on.
 */
#include "RecordingInterface.h"

RecordingInterface::RecordingInterface (WireLog& logToWrite)
    : log (logToWrite)
{
}

int RecordingInterface::readData (juce::uint8* destination, unsigned int maxBytes)
{
    const std::lock_guard<std::mutex> sl (lock);
    unsigned int count = 0;

    // Copies at most maxBytes, stopping early when the queue runs dry; with nothing queued it
    // returns 0.
    for (; count < maxBytes && ! replies.empty(); ++count)
    {
        destination[count] = replies.front();
        replies.pop_front();
    }

    return (int) count;
}

bool RecordingInterface::waitForData (int timeoutMs)
{
    std::unique_lock<std::mutex> sl (lock);
    // The predicate returns true at once when bytes are already queued and guards against spurious
    // wakeups; false means the time-out passed with the queue still empty.
    return repliesQueued.wait_for (sl, std::chrono::milliseconds (timeoutMs), [this] { return ! replies.empty(); });
}

int RecordingInterface::sendData (const juce::uint8* message, int numBytes)
{
    const auto number = numSends++;

    // The counter only grows, so once a send fails, every later one fails too, and a failed send
    // is neither logged nor given to onSend or the port.
    if (firstFailingSend >= 0 && number >= firstFailingSend)
        return -1;

    std::vector<juce::uint8> bytes (message, message + numBytes);
    log.add (WireLog::Kind::sent, bytes, 0, {}, 0.0);

    if (onSend != nullptr)
        onSend (bytes);

    if (output != nullptr && ! output->sendMessageNow (juce::MidiMessage (message, numBytes, 0.0)))
        return -1;

    return 0;
}

bool RecordingInterface::waitUntilSent()
{
    const auto number = numWaits++;

    if (logWaitsUntilSent)
        log.add (WireLog::Kind::waitUntilSent, {}, 0, {}, 0.0);

    if (output != nullptr && ! output->waitUntilSent())
        return false;

    // The port is asked before the failure point is checked, so the port still waits even for a
    // wait that is then reported as failed.
    return firstFailingWait < 0 || number < firstFailingWait;
}

void RecordingInterface::enablementChanged()
{
    const std::lock_guard<std::mutex> sl (lock);
    enablementHistory.push_back (isEnabled());
}

void RecordingInterface::queueReply (const std::vector<juce::uint8>& bytes)
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        replies.insert (replies.end(), bytes.begin(), bytes.end());
    }

    repliesQueued.notify_all();
}

std::vector<bool> RecordingInterface::getEnablementHistory() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return enablementHistory;
}
