#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The connection to the device as the update protocols see it.

    It is a component (an implementation shows its device selectors inside it) and a change
    broadcaster (it tells its listeners when the user has opened or closed a device). The
    protocols talk to the device only through readData(), waitForData(), sendData(),
    waitUntilSent() and hasLostRunOutput(), on their own thread, and tie each run to its output
    with startRun() on the message thread; everything else runs on the message thread.
*/
class InterfaceBaseClass  : public juce::Component,
                            public juce::ChangeBroadcaster
{
public:
    InterfaceBaseClass() = default;
    ~InterfaceBaseClass() override = default;

    /** Every implementation lays out its own children. */
    void resized() override = 0;

    //==============================================================================
    /** Copies up to maxBytes bytes that the device has sent, oldest first, and returns how many.
        Never waits: 0 means nothing is waiting or no input is open. */
    virtual int readData (juce::uint8* destination, unsigned int maxBytes) = 0;

    /** Waits until the device has sent a byte that readData has not taken yet, or the time is up;
        true when one is waiting. Returns at once when one already waits. */
    virtual bool waitForData (int timeoutMs) = 0;

    /** Sends one complete message and returns once it has been handed over completely (or, see
        MidiOutputPort, kept to go with the next ones): 0 then, and a negative value when it was
        not (no output open, the device has gone or stalled, or the send was to give up: see
        SendAbort). Before waiting for an answer or making a pause, call waitUntilSent(). */
    virtual int sendData (const juce::uint8* message, int numBytes) = 0;

    /** Returns once everything sent so far has left the computer for the device, so that a pause
        that follows is a pause on the wire too: true then, and also with nothing to wait for;
        false when the device has gone or stalled. */
    virtual bool waitUntilSent() = 0;

    /** Ties sendData() and waitUntilSent() to the output that is open now, for one run of a
        protocol: once that output is closed or another one is chosen, both fail and
        hasLostRunOutput() answers true, until the next call. So no message of a run goes to
        another device, and a run never takes bytes dropped with its output for bytes sent.
        Before the first call, sends go to whichever output is open. */
    virtual void startRun()                                     {}

    /** True when the output that the last startRun() tied the sends to has been closed or
        replaced since. */
    virtual bool hasLostRunOutput()                             { return false; }

    /** True when every direction that the interface was built for has an open device. */
    virtual bool isConnected() = 0;

    /** The height that the interface wants in its parent's layout. */
    virtual int getPreferredHeight() = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceBaseClass)
};
