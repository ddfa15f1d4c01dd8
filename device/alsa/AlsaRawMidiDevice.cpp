/*
 * Opens one direction of an ALSA raw MIDI device in non-blocking mode and wraps the driver calls
 * that the ports make. open() gets the handle and lets setUp configure it before the object is
 * built. The wrappers turn a non-blocking refusal into 0 and a poll into ready, timed out or gone.
 * They count the queued bytes as the buffer size minus the free space.
 */
#include "device/alsa/AlsaRawMidiDevice.h"

namespace
{
    using ParamsPointer = std::unique_ptr<snd_rawmidi_params_t, decltype (&snd_rawmidi_params_free)>;

    ParamsPointer allocateParams()
    {
        snd_rawmidi_params_t* params = nullptr;

        if (snd_rawmidi_params_malloc (&params) < 0)
            return { nullptr, snd_rawmidi_params_free };

        return { params, snd_rawmidi_params_free };
    }

    // The buffer the kernel now uses, after the output's settings; 0 when it cannot be read.
    int setUp (snd_rawmidi_t* handle, AlsaRawMidiDevice::Direction direction)
    {
        const auto params = allocateParams();

        // An input only has its current buffer size read. A 0 from here makes open() close the
        // handle and fail.
        if (params == nullptr || snd_rawmidi_params_current (handle, params.get()) < 0)
            return 0;

        // The settings are applied and then read back, so the size returned is the one the kernel
        // keeps, not the 8192 bytes requested; any step that fails gives 0.
        if (direction == AlsaRawMidiDevice::Direction::output)
        {
            // Woken once a few messages fit, a writer waiting for room sees the device's progress
            // even at a DIN cable's pace.
            if (snd_rawmidi_params_set_buffer_size (handle, params.get(), AlsaRawMidiDevice::outputBufferSize) < 0
                 || snd_rawmidi_params_set_avail_min (handle, params.get(), 64) < 0
                 || snd_rawmidi_params_set_no_active_sensing (handle, params.get(), 1) < 0
                 || snd_rawmidi_params (handle, params.get()) < 0
                 || snd_rawmidi_params_current (handle, params.get()) < 0)
                return 0;
        }

        return (int) snd_rawmidi_params_get_buffer_size (params.get());
    }
}

//==============================================================================
std::unique_ptr<AlsaRawMidiDevice> AlsaRawMidiDevice::open (const juce::String& hardwareId, Direction direction)
{
    snd_rawmidi_t* handle = nullptr;
    const auto isOutput = direction == Direction::output;
    // snd_rawmidi_open takes one handle pointer for input and one for output; only the one for
    // this direction is passed.
    const auto result = snd_rawmidi_open (isOutput ? nullptr : &handle,
                                          isOutput ? &handle : nullptr,
                                          hardwareId.toRawUTF8(),
                                          SND_RAWMIDI_NONBLOCK);

    if (result < 0 || handle == nullptr)
        return {};

    const auto bufferSize = setUp (handle, direction);

    // No object owns the handle yet, so it is closed here.
    if (bufferSize <= 0)
    {
        snd_rawmidi_close (handle);
        return {};
    }

    return std::unique_ptr<AlsaRawMidiDevice> (new AlsaRawMidiDevice (handle, bufferSize));
}

AlsaRawMidiDevice::AlsaRawMidiDevice (snd_rawmidi_t* openHandle, int kernelBufferSize)
    : handle (openHandle),
      bufferSize (kernelBufferSize),
      status (nullptr, snd_rawmidi_status_free)
{
    // A negative count from ALSA becomes 0, and the list is then cut to the number of descriptors
    // actually filled. An empty list makes waitUntilReady answer -EBADF.
    pollDescriptors.resize ((size_t) juce::jmax (0, snd_rawmidi_poll_descriptors_count (handle)));
    const auto numFilled = snd_rawmidi_poll_descriptors (handle, pollDescriptors.data(), (unsigned int) pollDescriptors.size());
    pollDescriptors.resize ((size_t) juce::jmax (0, numFilled));

    snd_rawmidi_status_t* allocated = nullptr;

    // If this fails, status stays null and getNumBytesQueued answers -ENOMEM.
    if (snd_rawmidi_status_malloc (&allocated) >= 0)
        status.reset (allocated);
}

AlsaRawMidiDevice::~AlsaRawMidiDevice()
{
    snd_rawmidi_close (handle);
}

//==============================================================================
int AlsaRawMidiDevice::write (const juce::uint8* data, int numBytes)
{
    const auto result = snd_rawmidi_write (handle, data, (size_t) numBytes);
    // The handle is non-blocking, so -EAGAIN means there is no room and becomes 0; a byte count or
    // any other negative errno passes through.
    return result == -EAGAIN ? 0 : (int) result;
}

int AlsaRawMidiDevice::read (juce::uint8* destination, int maxBytes)
{
    const auto result = snd_rawmidi_read (handle, destination, (size_t) maxBytes);
    return result == -EAGAIN ? 0 : (int) result;
}

int AlsaRawMidiDevice::waitUntilReady (int timeoutMs)
{
    if (pollDescriptors.empty())
        return -EBADF;

    const auto result = ::poll (pollDescriptors.data(), (nfds_t) pollDescriptors.size(), timeoutMs);

    // An interrupted poll counts as a timeout, so the caller simply waits again.
    if (result < 0)
        return errno == EINTR ? 0 : -errno;

    if (result == 0)
        return 0;

    unsigned short events = 0;

    if (snd_rawmidi_poll_descriptors_revents (handle, pollDescriptors.data(),
                                              (unsigned int) pollDescriptors.size(), &events) < 0)
        return -EIO;

    // A card that has been disconnected answers every poll with an error.
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        return -ENODEV;

    // Room to write or bytes to read gives 1; any other event gives 0.
    return (events & (POLLIN | POLLOUT)) != 0 ? 1 : 0;
}

int AlsaRawMidiDevice::getNumBytesQueued()
{
    if (status == nullptr)
        return -ENOMEM;

    const auto result = snd_rawmidi_status (handle, status.get());

    if (result < 0)
        return result;

    // For example, an 8192-byte buffer with 8000 bytes free holds 192 queued bytes. A free count
    // above the buffer size is clamped to 0.
    return juce::jmax (0, bufferSize - (int) snd_rawmidi_status_get_avail (status.get()));
}

int AlsaRawMidiDevice::drain()
{
    return snd_rawmidi_drain (handle);
}

void AlsaRawMidiDevice::drop()
{
    snd_rawmidi_drop (handle);
}
