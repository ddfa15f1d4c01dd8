#pragma once

#include "device/MidiOutputPort.h"
#include "device/virtual/VirtualVarnet.h"

//==============================================================================
/**
    The output named "Virtual Varnet": what is sent to it goes to the virtual device.

    A stuck device blocks a send until it is destroyed, so DefaultMidiPortSource hands this port
    out inside a GuardedMidiOutputPort.
*/
class VirtualVarnetOutputPort  : public MidiOutputPort
{
public:
    /** The device must outlive the port. */
    explicit VirtualVarnetOutputPort (VirtualVarnet& device);
    ~VirtualVarnetOutputPort() override;

    bool sendMessageNow (const juce::MidiMessage& message) override;

    /** On a paced wire, returns once the last message has crossed it. */
    bool waitUntilSent() override;

private:
    VirtualVarnet& device;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirtualVarnetOutputPort)
};
