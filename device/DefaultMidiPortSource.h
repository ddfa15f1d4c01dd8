#pragma once

#include "device/virtual/VirtualVarnetPortSource.h"

#if JUCE_LINUX
 #include "device/alsa/AlsaMidiPortSource.h"
#else
 #include "device/juce/JuceMidiPortSource.h"
#endif

//==============================================================================
/**
    The MIDI devices that Talvion offers: the operating system's, followed by the output and the
    input "Virtual Varnet" when the environment variable TALVION_VIRTUAL_DEVICE is set (see
    VirtualVarnet::createFromEnvironment()).

    On Linux the operating system's devices are ALSA's raw MIDI ports, which send at the device's
    pace; elsewhere they are JUCE's.

    Every output whose driver may block without limit (JUCE's and the virtual device's) comes
    inside a GuardedMidiOutputPort, so that it cannot hold up the program; ALSA's ports bound their
    own waits.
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
   #if JUCE_LINUX
    AlsaMidiPortSource systemPorts;
   #else
    JuceMidiPortSource systemPorts;
   #endif
    int numSystemOutputs = -1, numSystemInputs = -1;
    std::unique_ptr<VirtualVarnet> virtualDevice;
    std::unique_ptr<VirtualVarnetPortSource> virtualPorts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultMidiPortSource)
};
