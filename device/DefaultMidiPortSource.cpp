#include "device/DefaultMidiPortSource.h"

#include "device/GuardedMidiOutputPort.h"

DefaultMidiPortSource::DefaultMidiPortSource()
    : virtualDevice (VirtualVarnet::createFromEnvironment())
{
    if (virtualDevice != nullptr)
        virtualPorts = std::make_unique<VirtualVarnetPortSource> (*virtualDevice);
}

DefaultMidiPortSource::~DefaultMidiPortSource() = default;

juce::StringArray DefaultMidiPortSource::getOutputNames()
{
    auto names = systemPorts.getOutputNames();
    numSystemOutputs = names.size();

    if (virtualPorts != nullptr)
        names.addArray (virtualPorts->getOutputNames());

    return names;
}

juce::StringArray DefaultMidiPortSource::getInputNames()
{
    auto names = systemPorts.getInputNames();
    numSystemInputs = names.size();

    if (virtualPorts != nullptr)
        names.addArray (virtualPorts->getInputNames());

    return names;
}

std::unique_ptr<MidiOutputPort> DefaultMidiPortSource::openOutput (int index)
{
    if (numSystemOutputs < 0)
        getOutputNames();

    if (index < numSystemOutputs)
    {
       #if JUCE_LINUX
        return systemPorts.openOutput (index);
       #else
        // JUCE's driver calls may block for as long as the driver pleases.
        return GuardedMidiOutputPort::wrap (systemPorts.openOutput (index));
       #endif
    }

    // The virtual device can be asked to hang in a send, as a stuck driver would.
    if (virtualPorts != nullptr)
        return GuardedMidiOutputPort::wrap (virtualPorts->openOutput (index - numSystemOutputs));

    return {};
}

std::unique_ptr<MidiInputPort> DefaultMidiPortSource::openInput (int index, juce::MidiInputCallback& callback)
{
    if (numSystemInputs < 0)
        getInputNames();

    if (index < numSystemInputs)
        return systemPorts.openInput (index, callback);

    if (virtualPorts != nullptr)
        return virtualPorts->openInput (index - numSystemInputs, callback);

    return {};
}
