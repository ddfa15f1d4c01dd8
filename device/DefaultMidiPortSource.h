#pragma once

#include "device/GuardedMidiPortSource.h"
#include "device/virtual/VirtualVarnet.h"

//==============================================================================
/**
    The MIDI devices that Talvion offers: the operating system's, followed by the output and the
    input "Virtual Varnet" when the environment variable TALVION_VIRTUAL_DEVICE is set (see
    VirtualVarnet::createFromEnvironment()).

    On Linux the operating system's devices are ALSA's raw MIDI ports, which send at the device's
    pace; elsewhere they are JUCE's. Both sources come through a GuardedMidiPortSource, which puts
    every output that does not bound its own waits (JUCE's and the virtual device's; ALSA's do)
    inside a GuardedMidiOutputPort, so that no driver can hold up the program.
*/
class DefaultMidiPortSource  : public MidiPortSource
{
public:
    DefaultMidiPortSource();
    ~DefaultMidiPortSource() override;

    juce::StringArray getOutputNames() override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;

    /** The virtual device, or nullptr when the environment did not ask for one. */
    VirtualVarnet* getVirtualDevice() const noexcept        { return virtualDevice.get(); }

private:
    GuardedMidiPortSource systemPorts;
    int numSystemOutputs = -1, numSystemInputs = -1;
    std::unique_ptr<VirtualVarnet> virtualDevice;
    std::unique_ptr<GuardedMidiPortSource> virtualPorts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultMidiPortSource)
};
