/*
 * Connects the callback to the virtual device while started; the destructor stops it, so the
 * device stops calling it once the port is gone.
 */
#include "device/virtual/VirtualVarnetInputPort.h"

VirtualVarnetInputPort::VirtualVarnetInputPort (VirtualVarnet& virtualDevice, juce::MidiInputCallback& inputCallback)
    : device (virtualDevice),
      callback (inputCallback)
{
}

VirtualVarnetInputPort::~VirtualVarnetInputPort()
{
    stop();
}

void VirtualVarnetInputPort::start()
{
    device.connectInput (callback);
}

void VirtualVarnetInputPort::stop()
{
    device.disconnectInput (callback);
}
