/*
 * Offers the system's ports and, when the environment asks for one, the virtual device's ports as
 * one list each, system ports first. Listing names records how many of them are the system's, and
 * opening uses that count to route an index: below it goes to the system source, at or above it to
 * the virtual source shifted down by the count. With 3 system outputs, index 3 opens the virtual
 * device's output 0. Indices therefore follow the most recent listing, and opening before any
 * listing lists first.
 */
#include "device/DefaultMidiPortSource.h"

#include "device/virtual/VirtualVarnetPortSource.h"

#if JUCE_LINUX
 #include "device/alsa/AlsaMidiPortSource.h"
#else
 #include "device/juce/JuceMidiPortSource.h"
#endif

namespace
{
    std::unique_ptr<MidiPortSource> createSystemPorts()
    {
       #if JUCE_LINUX
        return std::make_unique<AlsaMidiPortSource>();
       #else
        return std::make_unique<JuceMidiPortSource>();
       #endif
    }
}

DefaultMidiPortSource::DefaultMidiPortSource()
    : systemPorts (createSystemPorts()),
      virtualDevice (VirtualVarnet::createFromEnvironment())
{
    // Without a virtual device virtualPorts stays null, so the lists hold only system ports and
    // any index past them opens nothing.
    if (virtualDevice != nullptr)
        virtualPorts = std::make_unique<GuardedMidiPortSource> (std::make_unique<VirtualVarnetPortSource> (*virtualDevice));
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
        return systemPorts.openOutput (index);

    if (virtualPorts != nullptr)
        return virtualPorts->openOutput (index - numSystemOutputs);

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
