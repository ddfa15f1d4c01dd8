#pragma once

#include "WireLog.h"
#include "device/InterfaceBaseClass.h"
#include "device/MidiOutputPort.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>

//==============================================================================
/**
    A device interface for tests: it logs every message sent, byte for byte, hands out scripted
    reply bytes through readData(), and keeps the history of its enabled state. It can play a
    device that goes away: sends or waits until sent fail from a given one on. It can also send
    through a real output port, so that a protocol meets that port's waits.

    onSend runs on the protocol thread after each message is logged; it may queue replies or
    ask the protocol to stop.
*/
class RecordingInterface  : public InterfaceBaseClass
{
public:
    explicit RecordingInterface (WireLog& logToWrite);

    //==============================================================================
    int readData (juce::uint8* destination, unsigned int maxBytes) override;
    bool waitForData (int timeoutMs) override;
    int sendData (const juce::uint8* message, int numBytes) override;
    bool waitUntilSent() override;
    bool isConnected() override                             { return true; }
    int getPreferredHeight() override                       { return 100; }
    void resized() override                                 {}
    void enablementChanged() override;

    //==============================================================================
    /** Adds bytes that the device has sent, for readData() to return. */
    void queueReply (const std::vector<juce::uint8>& bytes);

    /** Every enabled state that the component was switched to, in order. */
    std::vector<bool> getEnablementHistory() const;

    /** Sends from the one with this number on, counted from 0, fail and are not logged. */
    void failSendsFrom (int sendNumber)                     { firstFailingSend = sendNumber; }

    /** Waits until sent from the one with this number on, counted from 0, fail. */
    void failWaitsUntilSentFrom (int waitNumber)            { firstFailingWait = waitNumber; }

    /** From now on every message is also sent through the port, after onSend, and waits until
        sent are the port's: a send or a wait that the port fails fails here. */
    void sendThrough (std::unique_ptr<MidiOutputPort> port)  { output = std::move (port); }

    /** How many sends were asked for, the failed ones included. */
    int getNumSendsAttempted() const noexcept               { return numSends.load(); }

    std::function<void (const std::vector<juce::uint8>&)> onSend;

    /** When set, every wait until sent is logged as well. */
    std::atomic<bool> logWaitsUntilSent { false };

private:
    WireLog& log;
    mutable std::mutex lock;
    std::condition_variable repliesQueued;
    std::deque<juce::uint8> replies;
    std::atomic<int> numSends { 0 }, numWaits { 0 };
    std::atomic<int> firstFailingSend { -1 }, firstFailingWait { -1 };
    std::vector<bool> enablementHistory;
    std::unique_ptr<MidiOutputPort> output;
};
