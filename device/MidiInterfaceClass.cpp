/*
 * Provides the device connection through selector boxes, a port source that opens the chosen
 * devices, and a lock-free ring for input. Selections arrive in comboBoxChanged on the message
 * thread, which opens or closes a port and broadcasts a change. On the protocol thread, sendData
 * and waitUntilSent copy the current output under outputLock and then use it without the lock. The
 * input callback fills the ring that readData and waitForData read. Generation counts compare the
 * output a run started on with the one open now.
 */
#include "device/MidiInterfaceClass.h"

#include "device/DefaultMidiPortSource.h"

#include <limits>

MidiInterfaceClass::MidiInterfaceClass (bool withOutput, bool withInput)
    : MidiInterfaceClass (withOutput, withInput, std::make_unique<DefaultMidiPortSource>(), nullptr)
{
}

MidiInterfaceClass::MidiInterfaceClass (bool withOutput, bool withInput, MidiPortSource& source)
    : MidiInterfaceClass (withOutput, withInput, nullptr, &source)
{
}

// The public constructors pass exactly one of the two sources; portSource binds to the owned one
// when present, so ownedPortSource must be initialised first, which its declaration order ensures.
MidiInterfaceClass::MidiInterfaceClass (bool withOutput, bool withInput,
                                        std::unique_ptr<MidiPortSource> ownedSource, MidiPortSource* borrowedSource)
    : ownedPortSource (std::move (ownedSource)),
      portSource (ownedPortSource != nullptr ? *ownedPortSource : *borrowedSource),
      useInput (withInput),
      useOutput (withOutput)
{
    if (useOutput)
    {
        outputNames = portSource.getOutputNames();
        numOutputs = outputNames.size();

        outputSelector = createSelector ("Output Selector", outputNames);
        addAndMakeVisible (outputSelector);
        outputLabel = new juce::Label ({}, "Select an output device:");
        outputLabel->attachToComponent (outputSelector, false);

        // The notification is asynchronous, so the listener added next hears this first selection.
        outputSelector->setSelectedId (numOutputs + 1, juce::sendNotification);
        outputSelector->addListener (this);
    }

    if (useInput)
    {
        inputNames = portSource.getInputNames();
        numInputs = inputNames.size();

        inputSelector = createSelector ("Input Selector", inputNames);
        addAndMakeVisible (inputSelector);
        inputLabel = new juce::Label ({}, "Select an input device:");
        inputLabel->attachToComponent (inputSelector, false);

        inputSelector->setSelectedId (numInputs + 1, juce::sendNotification);
        inputSelector->addListener (this);
    }
}

MidiInterfaceClass::~MidiInterfaceClass()
{
    deleteAllChildren();
    closeInput();
    closeOutput();
}

juce::ComboBox* MidiInterfaceClass::createSelector (const juce::String& name, const juce::StringArray& deviceNames)
{
    auto* selector = new juce::ComboBox (name);
    // Item ids are the device index plus one, because ComboBox ids must be non-zero, and the id
    // after the last device means disconnected: with three devices, ids 1 to 3 open devices and 4
    // disconnects.
    selector->addItem ("(Disconnected)", deviceNames.size() + 1);

    if (! deviceNames.isEmpty())
        selector->addSeparator();

    for (int i = 0; i < deviceNames.size(); ++i)
        selector->addItem (deviceNames[i], i + 1);

    return selector;
}

//==============================================================================
void MidiInterfaceClass::resized()
{
    const auto width = getWidth();

    if (outputSelector != nullptr)
        outputSelector->setBounds (0, 20, width, 30);

    if (inputSelector != nullptr)
        inputSelector->setBounds (0, outputSelector != nullptr ? 70 : 20, width, 30);
}

int MidiInterfaceClass::getPreferredHeight()
{
    return useOutput && useInput ? 100 : 50;
}

bool MidiInterfaceClass::isConnected()
{
    if (useOutput && useInput)
        return midiOutput != nullptr && midiInput != nullptr;

    if (useOutput)
        return midiOutput != nullptr;

    if (useInput)
        return midiInput != nullptr;

    return false;
}

//==============================================================================
void MidiInterfaceClass::comboBoxChanged (juce::ComboBox* box)
{
    if (box == outputSelector)
    {
        const auto id = box->getSelectedId();

        // An id from 1 to numOutputs opens device id - 1 and the disconnected id closes; any other
        // id, such as 0 when nothing is selected, changes nothing.
        if (id >= 1 && id <= numOutputs)
        {
            openOutput (id);
            sendChangeMessage();
        }
        else if (id == numOutputs + 1)
        {
            closeOutput();
            sendChangeMessage();
        }
    }

    if (box == inputSelector)
    {
        const auto id = box->getSelectedId();

        if (id >= 1 && id <= numInputs)
        {
            openInput (id);
            sendChangeMessage();
        }
        else if (id == numInputs + 1)
        {
            closeInput();
            sendChangeMessage();
        }
    }
}

void MidiInterfaceClass::openOutput (int itemId)
{
    // The old output is let go first, so a run tied to it is lost even when the new open fails and
    // midiOutput stays null; the open itself runs outside outputLock.
    closeOutput();
    std::shared_ptr<MidiOutputPort> opened = portSource.openOutput (itemId - 1);

    const juce::ScopedLock sl (outputLock);
    midiOutput = std::move (opened);
    // Counting again after the close means no run started before this open can match the new
    // count.
    ++outputGeneration;
}

void MidiInterfaceClass::closeOutput()
{
    std::shared_ptr<MidiOutputPort> closing;

    {
        const juce::ScopedLock sl (outputLock);
        closing = std::move (midiOutput);
        ++outputGeneration;
    }

    // A send in progress holds the output too; then it goes when that send is over.
    closing.reset();
}

void MidiInterfaceClass::openInput (int itemId)
{
    closeInput();
    midiInput = portSource.openInput (itemId - 1, *this);

    if (midiInput == nullptr)
        return;

    midiInput->start();
    inputOpen = true;

    // Bytes kept in the ring while no input was open can be read again.
    dataArrived.signal();
}

void MidiInterfaceClass::closeInput()
{
    // Clearing the flag first makes readData and hasUnreadData report nothing at once, while the
    // ring keeps its bytes for a later input.
    inputOpen = false;

    // Stopping waits for the input's thread to leave the callback; the callback takes no lock
    // that anybody holds for long.
    if (midiInput != nullptr)
        midiInput->stop();

    midiInput = nullptr;
}

std::shared_ptr<MidiOutputPort> MidiInterfaceClass::getRunOutput (bool& lost) const
{
    const juce::ScopedLock sl (outputLock);
    // The shared_ptr is copied under the lock, so the port stays alive through the caller's send
    // even if the message thread closes the output meanwhile; a lost run gets null.
    lost = isRunOutputLost();
    return lost ? nullptr : midiOutput;
}

//==============================================================================
int MidiInterfaceClass::sendData (const juce::uint8* message, int numBytes)
{
    if (message == nullptr || numBytes <= 0)
        return -1;

    bool lost = false;
    const auto output = getRunOutput (lost);

    // No output, whether none is open or the run lost it, and a failed send both give -1.
    if (output == nullptr || ! output->sendMessageNow (juce::MidiMessage (message, numBytes, 0.0)))
        return -1;

    return 0;
}

bool MidiInterfaceClass::waitUntilSent()
{
    bool lost = false;
    const auto output = getRunOutput (lost);

    // With no output open and the run not lost there is nothing to wait for, so that counts as
    // sent.
    if (lost)
        return false;

    return output == nullptr || output->waitUntilSent();
}

void MidiInterfaceClass::startRun()
{
    const juce::ScopedLock sl (outputLock);
    // Each later open or close increments outputGeneration, so a run started at count 4 is lost
    // once the count reaches 5.
    runGeneration = outputGeneration;
}

bool MidiInterfaceClass::hasLostRunOutput()
{
    const juce::ScopedLock sl (outputLock);
    return isRunOutputLost();
}

int MidiInterfaceClass::readData (juce::uint8* destination, unsigned int maxBytes)
{
    if (! inputOpen || destination == nullptr)
        return 0;

    // Capped so that the count fits the int that is returned.
    const auto limit = juce::jmin (maxBytes, (unsigned int) std::numeric_limits<int>::max());
    auto index = readIndex.load (std::memory_order_relaxed);
    unsigned int numCopied = 0;

    // Equal indices mean the ring is empty; the acquire load pairs with the callback's release
    // store, so every byte before writeIndex is visible here.
    while (numCopied < limit && index != writeIndex.load (std::memory_order_acquire))
    {
        destination[numCopied++] = receiveBuffer[(size_t) index].load (std::memory_order_relaxed);
        index = (index + 1) % ringSize;
    }

    // Only readData moves readIndex, so relaxed order is enough for it.
    readIndex.store (index, std::memory_order_relaxed);
    return (int) numCopied;
}

bool MidiInterfaceClass::hasUnreadData() const noexcept
{
    return inputOpen && readIndex.load (std::memory_order_relaxed) != writeIndex.load (std::memory_order_acquire);
}

bool MidiInterfaceClass::waitForData (int timeoutMs)
{
    // Reset before looking, so that bytes stored after the look still wake the wait below.
    dataArrived.reset();

    if (hasUnreadData())
        return true;

    // jmax keeps a negative timeout from becoming an endless wait in WaitableEvent.
    dataArrived.wait (juce::jmax (0, timeoutMs));
    return hasUnreadData();
}

void MidiInterfaceClass::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    auto index = writeIndex.load (std::memory_order_relaxed);

    for (int i = 0; i < size; ++i)
    {
        receiveBuffer[(size_t) index].store (data[i], std::memory_order_relaxed);
        index = (index + 1) % ringSize;
        // Publishing after each byte with release means readData never takes a slot before its
        // byte is stored.
        writeIndex.store (index, std::memory_order_release);
    }

    dataArrived.signal();
}
