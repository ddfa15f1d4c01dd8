/*
 * Runs the generic firmware upload on the protocol thread. startUpdate resets progress, tells the
 * interface that a run begins and starts the thread, whose run checks the whole image and then
 * sends it message by message with a pause after each. progressFraction mirrors the shown progress
 * under progressLock, so that startUpdate, called from another thread, can tell whether a run has
 * reached 1.0. Every change to the interface's enabled state goes through setInterfaceEnabled
 * under the message manager lock, and showError resets progress and enables the interface again.
 */
#include "protocol/BasicSysexProtocolClass.h"

#include "protocol/SysexMessageSplitter.h"

//==============================================================================
BasicSysexProtocolClass::BasicSysexProtocolClass (InterfaceBaseClass* interfaceToUse, FirmwareDescriptor* firmwareToSend)
    : BasicSysexProtocolClass (interfaceToUse, firmwareToSend, ProtocolTiming::getRealTime())
{
}

BasicSysexProtocolClass::BasicSysexProtocolClass (InterfaceBaseClass* interfaceToUse, FirmwareDescriptor* firmwareToSend,
                                                  ProtocolTiming& timingToUse)
    : ProtocolBaseClass (interfaceToUse, firmwareToSend, timingToUse)
{
}

BasicSysexProtocolClass::~BasicSysexProtocolClass()
{
    // The thread is stopped here, while progressLock and the other members that run() uses still
    // exist.
    stopThread (2000);
}

//==============================================================================
void BasicSysexProtocolClass::startUpdate()
{
    if (! isThreadRunning())
    {
        {
            const juce::ScopedLock sl (progressLock);
            progressFraction = 0.0;
            setProgress (0.0);
        }

        deviceInterface->startRun();
        startThread();
        return;
    }

    const juce::ScopedLock sl (progressLock);

    // The exact comparison holds because the last message makes bytesSent equal size, so its
    // fraction comes out as exactly 1.0.
    if (progressFraction == 1.0)
    {
        progressFraction = 0.0;
        setProgress (0.0);
    }
}

void BasicSysexProtocolClass::run()
{
    const auto size = firmware->getSize();
    position = firmware->getData();

    SysexMessageSplitter messages (position, size);

    if (! messages.isClean())
    {
        setProgress (0.0);
        setMessage ("Error: the firmware file is not a valid sysex file - nothing was sent");
        return;
    }

    int bytesSent = 0;

    setMessage ("Uploading firmware");

    const juce::uint8* messageStart = nullptr;
    int length = 0;

    while (messages.getNextMessage (messageStart, length))
    {
        // The interface is disabled again before every message; a false result means the thread is
        // being stopped, so the run ends without any error text.
        if (threadShouldExit() || ! setInterfaceEnabled (false))
            return;

        position = messageStart + length;

        // The pause is for the device, so it starts once the message has left.
        if (deviceInterface->sendData (messageStart, length) < 0 || ! deviceInterface->waitUntilSent())
        {
            showError();
            return;
        }

        timing.sleep (300);

        bytesSent += length;

        // Progress counts bytes: with a 1000-byte image and a first message of 250 bytes, the
        // fraction after that message is 0.25.
        const auto fraction = (double) bytesSent / (double) size;
        setProgress (fraction);

        const juce::ScopedLock sl (progressLock);
        progressFraction = fraction;
    }

    setMessage ("Update completed");
    position = firmware->getData();
    setInterfaceEnabled (true);
}

void BasicSysexProtocolClass::showError()
{
    {
        const juce::ScopedLock sl (progressLock);
        progressFraction = 0.0;
    }

    setProgress (0.0);
    setMessage ("Error during update - please try again");

    // The user must be able to pick the device again before trying once more.
    setInterfaceEnabled (true);
}

bool BasicSysexProtocolClass::setInterfaceEnabled (bool shouldBeEnabled)
{
    // Gives up only when the thread is asked to stop, so that a closing window never waits on it.
    const juce::MessageManagerLock lock (this);

    if (! lock.lockWasGained())
        return false;

    deviceInterface->setEnabled (shouldBeEnabled);
    return true;
}
