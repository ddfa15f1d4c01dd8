/*
 * Hands each sent message straight to the virtual device, which is told on construction that an
 * output opened; every send reports success.
 */
#include "device/VirtualVarnetOutputPort.h"

VirtualVarnetOutputPort::VirtualVarnetOutputPort (VirtualVarnet& virtualDevice)
    : device (virtualDevice)
{
    device.outputOpened();
}

VirtualVarnetOutputPort::~VirtualVarnetOutputPort() = default;

bool VirtualVarnetOutputPort::sendMessageNow (const juce::MidiMessage& message)
{
    device.receive (message);
    return true;
}
