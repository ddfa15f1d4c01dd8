/*
 * Offers a single virtual device as one output and one input, both listed under the same name at
 * index 0. Each open hands out a new port bound to the same device reference.
 */
#include "device/virtual/VirtualVarnetPortSource.h"

#include "device/virtual/VirtualVarnetInputPort.h"
#include "device/virtual/VirtualVarnetOutputPort.h"

VirtualVarnetPortSource::VirtualVarnetPortSource (VirtualVarnet& virtualDevice)
    : device (virtualDevice)
{
}

VirtualVarnetPortSource::~VirtualVarnetPortSource() = default;

juce::StringArray VirtualVarnetPortSource::getOutputNames()
{
    return { getDeviceName() };
}

juce::StringArray VirtualVarnetPortSource::getInputNames()
{
    return { getDeviceName() };
}

std::unique_ptr<MidiOutputPort> VirtualVarnetPortSource::openOutput (int index)
{
    // Only index 0 exists, so any other index yields an empty pointer.
    if (index != 0)
        return {};

    return std::make_unique<VirtualVarnetOutputPort> (device);
}

std::unique_ptr<MidiInputPort> VirtualVarnetPortSource::openInput (int index, juce::MidiInputCallback& callback)
{
    if (index != 0)
        return {};

    return std::make_unique<VirtualVarnetInputPort> (device, callback);
}
