#pragma once

#include "device/alsa/MidiByteStreamParser.h"
#include "device/MidiInputPort.h"
#include "device/alsa/RawMidiDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

//==============================================================================
/**
    A MIDI input read from a raw MIDI device by a thread of the port's own, from start() until
    stop(). The bytes are grouped into messages (see MidiByteStreamParser) and handed to the
    callback on that thread, with a null source.

    Reading goes on all the time the port is started, because some drivers (USB MIDI among them)
    throw away what a device sends while nobody reads or waits on the input. A device that has
    gone ends the reading; the port then stays silent.
*/
class AlsaMidiInputPort  : public MidiInputPort,
                           private juce::Thread
{
public:
    /** Reads from an open raw MIDI input; the callback must outlive the port. */
    AlsaMidiInputPort (std::unique_ptr<RawMidiDevice> device, juce::MidiInputCallback& callback);

    /** Stops the reading and closes the device. */
    ~AlsaMidiInputPort() override;

    //==============================================================================
    void start() override;
    void stop() override;

private:
    void run() override;

    const std::unique_ptr<RawMidiDevice> device;
    juce::MidiInputCallback& callback;
    MidiByteStreamParser parser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaMidiInputPort)
};
