/*
 * Stands in for a MIDI port source in tests. It opens output and input ports by index over fixed
 * name lists, and refuses indices that are out of range or listed in failingOutputs or
 * failingInputs. Every open, start, stop and close is recorded as a text event, which takeEvents()
 * hands out. Output ports append each message to the shared sent list. An input port becomes the
 * one running callback on start(), and deliver() or deliverBytes() push messages into that
 * callback; ports keep a reference to the source, so it must outlive them.
 */
#include "FakeMidiPortSource.h"

//==============================================================================
class FakeMidiPortSource::Output  : public MidiOutputPort
{
public:
    Output (FakeMidiPortSource& ownerSource, int deviceIndex)  : owner (ownerSource), index (deviceIndex) {}
    ~Output() override                                       { owner.events.add ("close output " + juce::String (index)); }

    bool sendMessageNow (const juce::MidiMessage& message) override
    {
        // Never fails, so every message a test sends ends up in sent, in order.
        owner.sent.push_back (message);
        return true;
    }

private:
    FakeMidiPortSource& owner;
    const int index;
};

class FakeMidiPortSource::Input  : public MidiInputPort
{
public:
    Input (FakeMidiPortSource& ownerSource, int deviceIndex, juce::MidiInputCallback& inputCallback)
        : owner (ownerSource), index (deviceIndex), callback (inputCallback) {}

    ~Input() override
    {
        // Clears the callback only when it is this port's own, so deleting an old input after a
        // newer one started leaves the newer one receiving.
        if (owner.runningCallback == &callback)
            owner.runningCallback = nullptr;

        owner.events.add ("close input " + juce::String (index));
    }

    void start() override
    {
        owner.runningCallback = &callback;
        owner.events.add ("start input " + juce::String (index));
    }

    void stop() override
    {
        owner.runningCallback = nullptr;
        owner.events.add ("stop input " + juce::String (index));
    }

private:
    FakeMidiPortSource& owner;
    const int index;
    juce::MidiInputCallback& callback;
};

//==============================================================================
FakeMidiPortSource::FakeMidiPortSource (const juce::StringArray& outputNames, const juce::StringArray& inputNames)
    : outputs (outputNames), inputs (inputNames)
{
}

FakeMidiPortSource::~FakeMidiPortSource() = default;

juce::StringArray FakeMidiPortSource::takeEvents()
{
    // Copies and then clears, so each call returns only the events since the previous one.
    auto taken = events;
    events.clear();
    return taken;
}

std::unique_ptr<MidiOutputPort> FakeMidiPortSource::openOutput (int index)
{
    // A negative index, one at or past the name count, or one marked failing gives an empty
    // pointer and a failed event.
    if (! juce::isPositiveAndBelow (index, outputs.size()) || failingOutputs.count (index) != 0)
    {
        events.add ("open output " + juce::String (index) + " failed");
        return {};
    }

    events.add ("open output " + juce::String (index));
    return std::make_unique<Output> (*this, index);
}

std::unique_ptr<MidiInputPort> FakeMidiPortSource::openInput (int index, juce::MidiInputCallback& callback)
{
    if (! juce::isPositiveAndBelow (index, inputs.size()) || failingInputs.count (index) != 0)
    {
        events.add ("open input " + juce::String (index) + " failed");
        return {};
    }

    events.add ("open input " + juce::String (index));
    return std::make_unique<Input> (*this, index, callback);
}

bool FakeMidiPortSource::deliver (const juce::MidiMessage& message)
{
    // Without a started input the message is dropped and false returned.
    if (runningCallback == nullptr)
        return false;

    runningCallback->handleIncomingMidiMessage (nullptr, message);
    return true;
}

bool FakeMidiPortSource::deliverBytes (const std::vector<juce::uint8>& bytes)
{
    // Splits the bytes into messages of at most 10 bytes each, so 25 bytes go as 10, 10 and 5. It
    // stops at the first message no callback took, and an empty vector delivers nothing and
    // returns true.
    for (size_t start = 0; start < bytes.size(); start += 10)
    {
        const auto size = juce::jmin ((size_t) 10, bytes.size() - start);

        if (! deliver (juce::MidiMessage (bytes.data() + start, (int) size, 0.0)))
            return false;
    }

    return true;
}
