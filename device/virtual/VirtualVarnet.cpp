/*
 * Simulates the update device: receive() paces each host message on an optional wire, logs it and
 * hands it to handle(), which parses update commands, rebuilds the image and advances the state;
 * answers are queued through sendToHost() and run() delivers them on the device's own thread.
 * Separate locks guard wire timing, update state, the reply queue, the callback and the log; where
 * both are held, stateLock comes before queueLock. Sender calls are counted by enterCall() and
 * leaveCall(), so the destructor can release blocked senders and wait for them before stopping the
 * thread.
 */
#include "device/virtual/VirtualVarnet.h"

#include "app/BuiltInFirmwareDescriptor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
    // Every update message starts with these bytes; handle() reads the byte right after them as
    // the command.
    constexpr juce::uint8 updatePrefix[] = { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51 };
    constexpr int prefixSize = (int) sizeof (updatePrefix);
    // A bare command is the prefix, one command byte and the closing 0xf7, so prefixSize + 2
    // bytes.
    constexpr int commandSize = prefixSize + 2;

    // Sent in answer to a StatusQuery once the image is burnt or confirmed.
    constexpr juce::uint8 statusReply[] = { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x03, 0xf7 };

    // The answer of a device that would not burn what it was sent: the status reply with another
    // status byte, so that only that byte tells the two apart.
    constexpr juce::uint8 refusalReply[] = { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x01, 0xf7 };

    // What the noisy device sends before each answer, in turn: a note-on, and a SysEx message of
    // another manufacturer.
    constexpr juce::uint8 strayNote[] = { 0x90, 0x3c, 0x40 };
    constexpr juce::uint8 straySysex[] = { 0xf0, 0x7d, 0x01, 0x02, 0x03, 0xf7 };

    bool hasUpdatePrefix (const juce::uint8* data, int size)
    {
        // The size test comes first so that std::equal never reads past a shorter message; the
        // command byte itself is not checked here.
        return size >= commandSize
            && std::equal (std::begin (updatePrefix), std::end (updatePrefix), data)
            && data[size - 1] == 0xf7;
    }

    // Each group is a leading byte holding the top bits of up to seven bytes that follow it,
    // the first byte's in bit 6.
    int unpackSevenBit (const juce::uint8* packed, int size, std::vector<juce::uint8>& destination)
    {
        // Appends to what is already there and returns only the count added, which handle() stores
        // as imageBytes.
        const auto sizeBefore = destination.size();

        // Example: packed bytes 0x40 0x01 0x02 give 0x81 0x02, since bit 6 of the leading byte
        // sets bit 7 of the first; a full 8-byte group gives 7 bytes, and a trailing lone leading
        // byte gives none.
        for (int group = 0; group < size; group += 8)
        {
            const auto topBits = packed[group];

            for (int i = 1; i < 8 && group + i < size; ++i)
                destination.push_back ((juce::uint8) ((packed[group + i] & 0x7f) | (((topBits >> (7 - i)) & 1) << 7)));
        }

        return (int) (destination.size() - sizeBefore);
    }

    const char* environmentValue (const char* name)
    {
        return std::getenv (name);
    }

    juce::File fileFromEnvironment (const char* name)
    {
        const auto* path = environmentValue (name);

        // An unset or empty variable gives the default File, which callers treat as no file; a
        // relative path is taken from the current working directory.
        if (path == nullptr || juce::String (path).isEmpty())
            return {};

        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
}

//==============================================================================
VirtualVarnet::VirtualVarnet (Behaviour deviceBehaviour, double wireBytesPerSecond, const juce::File& logFile,
                              const juce::MemoryBlock& expectedImage, const juce::File& rebuiltImageFile)
    : juce::Thread ("Virtual Varnet"),
      behaviour (deviceBehaviour),
      bytesPerSecond (wireBytesPerSecond),
      expected (expectedImage),
      imageFile (rebuiltImageFile),
      clockStart (juce::Time::getMillisecondCounterHiRes())
{
    // A default File means no log; a log that cannot be opened is dropped, and the device runs
    // unlogged.
    if (logFile != juce::File())
    {
        log = std::make_unique<juce::FileOutputStream> (logFile);

        if (log->failedToOpen())
            log.reset();
    }

    // Started last, once every member that run() reads is initialised.
    startThread();
}

VirtualVarnet::~VirtualVarnet()
{
    {
        // A send that hangs in a stuck device, or waits for the wire, is let go and must have left
        // before anything goes.
        std::unique_lock<std::mutex> sl (callLock);
        beingDestroyed = true;
        callsChanged.notify_all();
        // Waking callsChanged releases a stuck take(); wire waits see beingDestroyed within one
        // sleep slice of at most 10 ms; this then waits until each has called leaveCall().
        callsChanged.wait (sl, [this] { return numCallsInside == 0; });
    }

    // The thread stops only after no sender is inside, and the log is flushed last because data
    // lines are not flushed as they are written.
    stopThread (2000);

    if (log != nullptr)
        log->flush();
}

std::unique_ptr<VirtualVarnet> VirtualVarnet::createFromEnvironment()
{
    const auto* name = environmentValue ("TALVION_VIRTUAL_DEVICE");

    // A set variable, even an empty one, creates a device; an unknown or empty name gives varnet.
    if (name == nullptr)
        return {};

    const auto* rate = environmentValue ("TALVION_VIRTUAL_DEVICE_RATE");
    const auto expectedImageFile = fileFromEnvironment ("TALVION_VIRTUAL_DEVICE_EXPECT");
    juce::MemoryBlock expectedImage;

    // A file that cannot be read leaves the image empty, which no real update matches: the test
    // that named it fails in the error text instead of passing against the wrong image.
    if (expectedImageFile == juce::File())
        expectedImage = getBuiltInImage();
    else
        expectedImageFile.loadFileAsData (expectedImage);

    // A missing, negative or unreadable rate gives 0, which leaves the wire unpaced.
    return std::make_unique<VirtualVarnet> (behaviourFromName (name),
                                            rate != nullptr ? juce::jmax (0.0, juce::String (rate).getDoubleValue()) : 0.0,
                                            fileFromEnvironment ("TALVION_VIRTUAL_DEVICE_LOG"),
                                            expectedImage,
                                            fileFromEnvironment ("TALVION_VIRTUAL_DEVICE_IMAGE"));
}

VirtualVarnet::Behaviour VirtualVarnet::behaviourFromName (const juce::String& name)
{
    if (name == "silent")
        return Behaviour::silent;

    if (name == "noisy")
        return Behaviour::noisy;

    if (name == "stuck")
        return Behaviour::stuck;

    if (name == "refusing")
        return Behaviour::refusing;

    if (name == "lossy")
        return Behaviour::lossy;

    return Behaviour::varnet;
}

juce::MemoryBlock VirtualVarnet::getBuiltInImage()
{
    const BuiltInFirmwareDescriptor firmware;
    return { firmware.getData(), (size_t) firmware.getSize() };
}

//==============================================================================
void VirtualVarnet::outputOpened()
{
    // Restarts the time base of the log and of ReceivedMessage::timeMs; wireFreeAt is on the
    // absolute counter and is not touched.
    clockStart = juce::Time::getMillisecondCounterHiRes();
}

double VirtualVarnet::millisecondsSinceOpened() const
{
    return juce::Time::getMillisecondCounterHiRes() - clockStart.load();
}

bool VirtualVarnet::receive (const juce::MidiMessage& message)
{
    // Counted as inside until leaveCall(), so the destructor waits for this call even while it
    // blocks in a stuck take or on the wire.
    enterCall();
    const auto taken = take (message);
    leaveCall();
    return taken;
}

bool VirtualVarnet::take (const juce::MidiMessage& message)
{
    // fetch_add counts every call, so the first messagesBeforeStuck messages (100) pass and the
    // 101st and later block; reset() does not clear this count.
    if (behaviour == Behaviour::stuck && numMessagesTaken.fetch_add (1) >= messagesBeforeStuck)
    {
        std::unique_lock<std::mutex> sl (callLock);
        // The predicate also covers spurious wakeups and a destructor that set the flag before
        // this wait began.
        callsChanged.wait (sl, [this] { return beingDestroyed.load(); });
        return false;
    }

    const auto size = message.getRawDataSize();

    // Empty messages and the lost data message return true without pacing, logging or a record, as
    // if the driver had taken them.
    if (size <= 0 || isLostOnTheWay (message.getRawData(), size))
        return true;

    // The arrival time is when this message's last byte would reach the device, not when it was
    // sent.
    const auto arrivalTime = waitForWire (size);
    writeLog ("rx", message);
    handle (message.getRawData(), size, arrivalTime);
    return true;
}

bool VirtualVarnet::isLostOnTheWay (const juce::uint8* data, int size)
{
    // Only well-formed update messages of a lossy device are counted.
    if (behaviour != Behaviour::lossy || ! hasUpdatePrefix (data, size))
        return false;

    const juce::ScopedLock sl (stateLock);

    // An UploadStart restarts the count, so each upload loses its own data message number
    // lostDataMessage.
    if (size == commandSize && data[prefixSize] == 0x00)
        numDataMessagesOnTheWay = 0;

    // Only data messages with a payload count: with lostDataMessage 1000 the 1000th of each upload
    // is dropped and the 1001st is unpacked as usual.
    return size > commandSize && data[prefixSize] == 0x03 && ++numDataMessagesOnTheWay == lostDataMessage;
}

void VirtualVarnet::waitUntilSent()
{
    if (bytesPerSecond <= 0.0)
        return;

    enterCall();

    {
        // Taking wireLock queues this behind any sender inside waitForWire, then waits until the
        // last message's bytes have left; an unpaced wire returns at once.
        const juce::ScopedLock sl (wireLock);
        waitUntilWireIsFree();
    }

    leaveCall();
}

void VirtualVarnet::enterCall()
{
    const std::lock_guard<std::mutex> sl (callLock);
    ++numCallsInside;
}

void VirtualVarnet::leaveCall()
{
    const std::lock_guard<std::mutex> sl (callLock);
    --numCallsInside;
    // Notifying on every leave lets the destructor recheck numCallsInside.
    callsChanged.notify_all();
}

double VirtualVarnet::waitForWire (int numBytes)
{
    // Without pacing a message arrives the moment it is sent.
    if (bytesPerSecond <= 0.0)
        return millisecondsSinceOpened();

    // Like a real interface, the wire holds one message while the sender prepares the next: a
    // sender waits only until the message before has left, so its own cost per message overlaps
    // the wire's time instead of adding to it.
    const juce::ScopedLock sl (wireLock);
    const auto calledAt = juce::Time::getMillisecondCounterHiRes();
    waitUntilWireIsFree();

    // A sender that came early starts exactly when the wire became free, however late this thread
    // noticed it.
    wireFreeAt = (calledAt < wireFreeAt ? wireFreeAt : calledAt) + numBytes * 1000.0 / bytesPerSecond;
    // Returned in the log's time base, since wireFreeAt is on the absolute millisecond counter.
    return wireFreeAt - clockStart.load();
}

// A sleep wakes a little late, which would slow every short message down, so the last
// millisecond is spent yielding. Called with the wire's lock held.
void VirtualVarnet::waitUntilWireIsFree()
{
    for (;;)
    {
        // Example: 5 ms left sleeps 4.5 ms, 30 ms left sleeps 10 ms, 0.8 ms left yields.
        const auto remaining = wireFreeAt - juce::Time::getMillisecondCounterHiRes();

        // beingDestroyed ends the wait early so the destructor's wait for senders can finish.
        if (remaining <= 0.0 || beingDestroyed)
            return;

        // In slices, so that the destructor is not kept waiting by a long message.
        if (remaining > 1.0)
            std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (std::min (remaining - 0.5, 10.0)));
        else
            std::this_thread::yield();
    }
}

void VirtualVarnet::handle (const juce::uint8* data, int size, double timeMs)
{
    const juce::ScopedLock sl (stateLock);
    // A message starts as an accepted "other"; only a recognised command of the right size changes
    // its kind.
    ReceivedMessage message { MessageKind::other, true, 0, timeMs };
    // Every command except a data message must be exactly a bare command; a longer one with a
    // known command byte stays "other".
    const auto isCommand = size == commandSize;

    if (hasUpdatePrefix (data, size))
    {
        switch (data[prefixSize])
        {
            case 0x00:
                // UploadStart is accepted in any state and discards any image rebuilt so far.
                if (isCommand)
                {
                    message.kind = MessageKind::uploadStart;
                    image.clear();
                    state = State::uploading;
                }
                break;

            case 0x03:
                message.kind = MessageKind::uploadData;
                // Data before an UploadStart, or after an UploadEnd, is recorded as not accepted
                // and is not unpacked.
                message.accepted = state == State::uploading;

                if (message.accepted)
                    message.imageBytes = unpackSevenBit (data + commandSize - 1, size - commandSize, image);
                break;

            case 0x04:
                if (isCommand)
                {
                    message.kind = MessageKind::uploadEnd;
                    // An UploadEnd outside an upload changes nothing; inside one, endUpload()
                    // decides burnt or refused.
                    message.accepted = state == State::uploading;

                    if (message.accepted)
                        endUpload();
                }
                break;

            case 0x05:
                if (isCommand)
                {
                    message.kind = MessageKind::statusQuery;
                    // Queries are answered only after an upload has ended; before that, or
                    // mid-upload, nothing is sent back.
                    message.accepted = state == State::burnt || state == State::refused || state == State::confirmed;

                    if (message.accepted)
                        answerStatusQuery();
                }
                break;

            case 0x06:
                if (isCommand)
                {
                    message.kind = MessageKind::confirm;
                    // Only a burnt image can be confirmed; a second Confirm finds State::confirmed
                    // and is not accepted.
                    message.accepted = state == State::burnt;

                    if (message.accepted)
                        state = State::confirmed;
                }
                break;

            default:
                break;
        }
    }

    // Unrecognised messages, including update messages of a wrong size or with an unknown command
    // byte, are kept byte for byte.
    if (message.kind == MessageKind::other)
        otherMessages.add (juce::MemoryBlock (data, (size_t) size));

    // Every message is recorded, accepted or not, with the arrival time from waitForWire().
    received.push_back (message);
}

// Called with the state's lock held.
void VirtualVarnet::endUpload()
{
    // Sizes are compared first so that std::equal reads no further than expected holds.
    const auto isExpectedImage = image.size() == expected.getSize()
                              && std::equal (image.begin(), image.end(), static_cast<const juce::uint8*> (expected.getData()));

    // A refusing device refuses even the expected image.
    state = isExpectedImage && behaviour != Behaviour::refusing ? State::burnt : State::refused;

    // Outside the program, what the device rebuilt can be known only from this file.
    if (imageFile != juce::File())
        imageFile.replaceWithData (image.data(), image.size());
}

// Called with the state's lock held.
void VirtualVarnet::answerStatusQuery()
{
    // A silent device still moves through its states but never answers.
    if (behaviour == Behaviour::silent)
        return;

    if (behaviour == Behaviour::noisy)
    {
        // Stray messages alternate, starting with the note: the first query gets the note, the
        // second the SysEx, and so on; reset() restarts this.
        if (numStrayMessages++ % 2 == 0)
            sendToHost (juce::MidiMessage (strayNote, (int) sizeof (strayNote)));
        else
            sendToHost (juce::MidiMessage (straySysex, (int) sizeof (straySysex)));
    }

    // The stray message is queued first, so it always comes before the answer; sendToHost() takes
    // queueLock while stateLock is held.
    if (state == State::refused)
        sendToHost (juce::MidiMessage (refusalReply, (int) sizeof (refusalReply)));
    else
        sendToHost (juce::MidiMessage (statusReply, (int) sizeof (statusReply)));
}

//==============================================================================
void VirtualVarnet::connectInput (juce::MidiInputCallback& callback)
{
    const juce::ScopedLock sl (callbackLock);
    // Replaces any callback connected before; the lock waits for a delivery in progress to finish.
    connectedCallback = &callback;
}

void VirtualVarnet::disconnectInput (juce::MidiInputCallback& callback)
{
    const juce::ScopedLock sl (callbackLock);

    // Only the connected callback is cleared, so disconnecting an older callback cannot cut off a
    // newer one; holding callbackLock means run() is not inside the callback when this returns.
    if (connectedCallback == &callback)
        connectedCallback = nullptr;
}

void VirtualVarnet::sendToHost (const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl (queueLock);
        outgoing.push_back (message);
    }

    // Wakes run() from its unbounded wait.
    notify();
}

void VirtualVarnet::run()
{
    // Answers go out one at a time in queue order; queueLock is released before logging and
    // delivery so that senders are not held up by the callback.
    while (! threadShouldExit())
    {
        juce::MidiMessage next;
        bool hasNext = false;

        {
            const juce::ScopedLock sl (queueLock);

            if (! outgoing.empty())
            {
                next = std::move (outgoing.front());
                outgoing.pop_front();
                hasNext = true;
            }
        }

        if (! hasNext)
        {
            // Sleeps until notify() wakes it, as sendToHost() does after queueing.
            wait (-1);
            continue;
        }

        writeLog ("tx", next);

        {
            const juce::ScopedLock sl (callbackLock);

            if (connectedCallback != nullptr)
                connectedCallback->handleIncomingMidiMessage (nullptr, next);
        }

        // Counted whether or not a callback received it, so answers lost while disconnected still
        // count.
        ++numMessagesSent;
    }
}

//==============================================================================
void VirtualVarnet::writeLog (const char* direction, const juce::MidiMessage& message)
{
    if (log == nullptr)
        return;

    static constexpr char hexDigits[] = "0123456789ABCDEF";
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    // Each line holds the milliseconds since the output opened, the direction and each byte as two
    // uppercase hex digits, e.g. "12 tx 90 3C 40" for the stray note.
    std::string line = std::to_string ((juce::int64) millisecondsSinceOpened());
    line.reserve (line.size() + 4 + (size_t) size * 3 + 1);
    line += ' ';
    line += direction;

    for (int i = 0; i < size; ++i)
    {
        line += ' ';
        line += hexDigits[data[i] >> 4];
        line += hexDigits[data[i] & 0x0f];
    }

    line += '\n';

    // Data messages come by the ten thousand; everything else is flushed at once, so that the
    // record of an update survives a crash up to its last command.
    const auto isDataMessage = size > commandSize && hasUpdatePrefix (data, size) && data[prefixSize] == 0x03;

    // The lock keeps lines from senders and from run() from interleaving.
    const juce::ScopedLock sl (logLock);
    log->write (line.data(), line.size());

    if (! isDataMessage)
        log->flush();
}

//==============================================================================
juce::MemoryBlock VirtualVarnet::getImage() const
{
    // Each getter copies under stateLock, giving a consistent snapshot while messages keep
    // arriving.
    const juce::ScopedLock sl (stateLock);
    return { image.data(), image.size() };
}

std::vector<VirtualVarnet::ReceivedMessage> VirtualVarnet::getReceivedMessages() const
{
    const juce::ScopedLock sl (stateLock);
    return received;
}

int VirtualVarnet::getNumAccepted (MessageKind kind) const
{
    const juce::ScopedLock sl (stateLock);
    return (int) std::count_if (received.begin(), received.end(),
                                [kind] (const ReceivedMessage& m) { return m.kind == kind && m.accepted; });
}

juce::Array<juce::MemoryBlock> VirtualVarnet::getOtherMessages() const
{
    const juce::ScopedLock sl (stateLock);
    return otherMessages;
}

int VirtualVarnet::getNumMessagesQueued() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) outgoing.size();
}

VirtualVarnet::State VirtualVarnet::getState() const
{
    const juce::ScopedLock sl (stateLock);
    return state;
}

void VirtualVarnet::reset()
{
    // Leaves the log, its clock, the wire timing and the stuck count alone; taking stateLock
    // before queueLock matches answerStatusQuery().
    const juce::ScopedLock sl (stateLock);
    state = State::idle;
    image.clear();
    received.clear();
    otherMessages.clear();
    numStrayMessages = 0;
    numDataMessagesOnTheWay = 0;

    const juce::ScopedLock ql (queueLock);
    outgoing.clear();
    numMessagesSent = 0;
}
