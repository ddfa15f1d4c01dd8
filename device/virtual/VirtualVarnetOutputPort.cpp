/*
 * Hands each sent message to the virtual device and restarts its log clock when created;
 * waitUntilSent always reports success.
 */
#include "device/virtual/VirtualVarnetOutputPort.h"

VirtualVarnetOutputPort::VirtualVarnetOutputPort (VirtualVarnet& virtualDevice)
    : device (virtualDevice)
{
    device.outputOpened();
}

VirtualVarnetOutputPort::~VirtualVarnetOutputPort() = default;

bool VirtualVarnetOutputPort::sendMessageNow (const juce::MidiMessage& message)
{
    return device.receive (message);
}

bool VirtualVarnetOutputPort::waitUntilSent()
{
    device.waitUntilSent();
    return true;
}
