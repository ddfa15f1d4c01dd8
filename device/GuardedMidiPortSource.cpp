/*
 * Wraps another port source so that each output which does not bound its own waits comes back
 * inside a GuardedMidiOutputPort, while names and inputs pass straight through. For each output
 * index it keeps the open flag of the last guarded port, and while that flag is set, openOutput
 * returns a port whose calls fail at once instead of opening the device again.
 */
#include "device/GuardedMidiPortSource.h"

namespace
{
    // Stands for a device whose last port is still out in a driver call.
    class UnavailableOutputPort  : public MidiOutputPort
    {
    public:
        bool sendMessageNow (const juce::MidiMessage&) override     { return false; }
        bool waitUntilSent() override                               { return false; }
        bool boundsItsOwnWaits() const override                     { return true; }
    };
}

GuardedMidiPortSource::GuardedMidiPortSource (std::unique_ptr<MidiPortSource> sourceToGuard)
    : source (std::move (sourceToGuard))
{
    jassert (source != nullptr);
}

GuardedMidiPortSource::~GuardedMidiPortSource() = default;

juce::StringArray GuardedMidiPortSource::getOutputNames()
{
    return source->getOutputNames();
}

juce::StringArray GuardedMidiPortSource::getInputNames()
{
    return source->getInputNames();
}

std::unique_ptr<MidiOutputPort> GuardedMidiPortSource::openOutput (int index)
{
    const auto last = lastPortOpen.find (index);

    // The flag is shared with the guard, so it can be read after the guard has been deleted; an
    // index never guarded has no entry and opens as usual.
    if (last != lastPortOpen.end() && last->second->load())
        return std::make_unique<UnavailableOutputPort>();

    auto port = source->openOutput (index);

    // A null port goes back as the failure it is, and a port that bounds its own waits needs no
    // guard and leaves the map unchanged.
    if (port == nullptr || port->boundsItsOwnWaits())
        return port;

    auto guard = std::make_unique<GuardedMidiOutputPort> (std::move (port));
    lastPortOpen[index] = guard->isWrappedPortOpen();
    return guard;
}

std::unique_ptr<MidiInputPort> GuardedMidiPortSource::openInput (int index, juce::MidiInputCallback& callback)
{
    return source->openInput (index, callback);
}
