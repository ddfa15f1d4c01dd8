#pragma once

#include "device/alsa/RawMidiDevice.h"

#include <alsa/asoundlib.h>

#include <memory>
#include <vector>

//==============================================================================
/**
    One direction of an ALSA raw MIDI device ("hw:CARD,DEVICE,SUBDEVICE"), opened non-blocking.

    An output is given a buffer of a few seconds at MIDI's rate, so that the driver never runs
    dry while the writer is busy; a writer that wants a pause on the wire waits with drain() first.
    It is also told not to send an Active Sensing byte when it closes.
*/
class AlsaRawMidiDevice  : public RawMidiDevice
{
public:
    enum class Direction
    {
        output,
        input
    };

    /** Opens one direction of the device; nullptr when it cannot be opened or set up. */
    static std::unique_ptr<AlsaRawMidiDevice> open (const juce::String& hardwareId, Direction direction);

    ~AlsaRawMidiDevice() override;

    //==============================================================================
    int write (const juce::uint8* data, int numBytes) override;
    int read (juce::uint8* destination, int maxBytes) override;
    int waitUntilReady (int timeoutMs) override;
    int getNumBytesQueued() override;
    int drain() override;
    void drop() override;

    int getBufferSize() const override                      { return bufferSize; }

    /** The kernel buffer that outputs are given, in bytes. */
    static constexpr int outputBufferSize = 8192;

private:
    AlsaRawMidiDevice (snd_rawmidi_t* handle, int bufferSize);

    snd_rawmidi_t* const handle;
    const int bufferSize;
    std::vector<pollfd> pollDescriptors;
    std::unique_ptr<snd_rawmidi_status_t, decltype (&snd_rawmidi_status_free)> status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaRawMidiDevice)
};
