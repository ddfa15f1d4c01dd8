#pragma once

#include "device/InterfaceBaseClass.h"
#include "device/MidiPortSource.h"

#include <array>
#include <atomic>
#include <memory>

//==============================================================================
/**
    Talvion's connection to the device: a drop-down list of MIDI outputs and one of MIDI inputs,
    each opening the device the user picks.

    sendData() hands one message to the open output and returns once the output has taken it (or
    kept it to go with the next ones, see MidiOutputPort).
    What arrives at the open input goes, on the input's own thread and without a lock, into a
    256-byte ring from which readData() takes it; when more than 255 unread bytes arrive, the
    oldest are overwritten. waitForData() sleeps until the input callback has stored something.

    A device change on the message thread never waits for a send in progress on the protocol
    thread: the send holds the output it was given, and an output that has been closed goes when
    its last send is over (a guarded one is then closed on the message thread, see
    GuardedMidiOutputPort). readData() uses no device at all, only the ring.

    A run is tied to the output it started on (startRun()): once that output is closed or
    replaced, the run's sends fail rather than go to another device. The input is not tied: a run
    reads whatever input is open.
*/
class MidiInterfaceClass  : public InterfaceBaseClass,
                            public juce::ComboBox::Listener,
                            public juce::MidiInputCallback
{
public:
    /** Offers the devices of DefaultMidiPortSource: the system's, and the virtual Varnet when the
        environment asks for it. */
    MidiInterfaceClass (bool useOutput, bool useInput);

    /** Offers the devices of portSource, which must outlive the interface. */
    MidiInterfaceClass (bool useOutput, bool useInput, MidiPortSource& portSource);

    ~MidiInterfaceClass() override;

    //==============================================================================
    void resized() override;
    int readData (juce::uint8* destination, unsigned int maxBytes) override;
    bool waitForData (int timeoutMs) override;
    int sendData (const juce::uint8* message, int numBytes) override;
    bool waitUntilSent() override;
    void startRun() override;
    bool hasLostRunOutput() override;
    bool isConnected() override;
    int getPreferredHeight() override;

    //==============================================================================
    void comboBoxChanged (juce::ComboBox* box) override;
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    //==============================================================================
    MidiInterfaceClass (bool useOutput, bool useInput,
                        std::unique_ptr<MidiPortSource> ownedSource, MidiPortSource* borrowedSource);

    static juce::ComboBox* createSelector (const juce::String& name, const juce::StringArray& deviceNames);
    void openOutput (int itemId);
    void closeOutput();
    void openInput (int itemId);
    void closeInput();
    std::shared_ptr<MidiOutputPort> getRunOutput (bool& lost) const;
    bool isRunOutputLost() const noexcept   { return runGeneration != notInARun && runGeneration != outputGeneration; }
    bool hasUnreadData() const noexcept;

    std::unique_ptr<MidiPortSource> ownedPortSource;
    MidiPortSource& portSource;

    int numOutputs = 0;
    int numInputs = 0;
    const bool useInput;
    const bool useOutput;
    juce::StringArray outputNames;
    std::shared_ptr<MidiOutputPort> midiOutput;
    juce::StringArray inputNames;
    std::unique_ptr<MidiInputPort> midiInput;
    std::atomic<bool> inputOpen { false };
    juce::ComboBox* outputSelector = nullptr;
    juce::Label* outputLabel = nullptr;
    juce::ComboBox* inputSelector = nullptr;
    juce::Label* inputLabel = nullptr;

    // Written only by the input callback and read by readData(); every byte is a whole atomic
    // value, so that a byte being overwritten while it is read is just the newer byte.
    static constexpr int ringSize = 256;
    std::array<std::atomic<juce::uint8>, ringSize> receiveBuffer {};
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> readIndex { 0 };
    juce::WaitableEvent dataArrived;

    // Counts every open and close of the output; a run holds the count that it started with.
    int outputGeneration = 0;
    int runGeneration = notInARun;
    static constexpr int notInARun = -1;

    // Held only to put in, take out or copy midiOutput and the two counts above, never across a
    // call of a device.
    mutable juce::CriticalSection outputLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInterfaceClass)
};
