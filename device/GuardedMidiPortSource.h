#pragma once

#include "device/GuardedMidiOutputPort.h"
#include "device/MidiPortSource.h"

#include <map>

//==============================================================================
/**
    The devices of another source, each output whose driver calls may block without limit (see
    MidiOutputPort::boundsItsOwnWaits()) inside a GuardedMidiOutputPort. Inputs pass unchanged.

    A device whose last guarded port is still open, let go in a driver call that has not come
    back, is not opened again behind it: some drivers would hand out the stuck handle once more
    (JUCE gives every output of a WinMM device the one handle it already has open). The device
    opens instead as a port whose every call fails at once, so that an update on it ends at once
    in its error text. Once the stuck call has come back and its port has been closed, the device
    opens as usual.

    Opening happens on the message thread, as every device change does.
*/
class GuardedMidiPortSource  : public MidiPortSource
{
public:
    /** Takes over the source. */
    explicit GuardedMidiPortSource (std::unique_ptr<MidiPortSource> sourceToGuard);
    ~GuardedMidiPortSource() override;

    juce::StringArray getOutputNames() override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;

private:
    std::unique_ptr<MidiPortSource> source;

    // For each output index, whether the last port guarded for it is still open.
    std::map<int, std::shared_ptr<const std::atomic<bool>>> lastPortOpen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuardedMidiPortSource)
};
