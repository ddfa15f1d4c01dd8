/*
 * Lists the raw MIDI ports of ALSA's cards and opens them by their position in the last listing.
 * findPorts walks each card's raw MIDI devices and subdevices through the card's control
 * interface, and makeNames turns the result into display names. The get*Names methods keep the
 * ports found for each direction, and openOutput and openInput open the port at an index by its
 * card's id.
 */
#include "device/alsa/AlsaMidiPortSource.h"

#include "device/alsa/AlsaMidiInputPort.h"
#include "device/alsa/AlsaMidiOutputPort.h"
#include "device/alsa/AlsaRawMidiDevice.h"

#include <algorithm>

namespace
{
    // The deleter is a plain function pointer, so ALSA's free functions, and the captureless
    // lambda that closes a control handle, can both serve as deleters.
    template <typename Info>
    using AlsaPointer = std::unique_ptr<Info, void (*) (Info*)>;

    template <typename Info>
    AlsaPointer<Info> allocate (int (*allocator) (Info**), void (*deleter) (Info*))
    {
        Info* info = nullptr;

        // On an error, whatever the allocator left in info is dropped, so the caller gets an empty
        // pointer and the deleter never runs on it.
        if (allocator (&info) < 0)
            info = nullptr;

        return { info, deleter };
    }
}

//==============================================================================
juce::String AlsaMidiPortSource::Port::getHardwareId() const
{
    return "hw:" + juce::String (card) + "," + juce::String (device) + "," + juce::String (subdevice);
}

juce::String AlsaMidiPortSource::Port::getOpeningName() const
{
    // With cardId empty this is the same string as getHardwareId, for example "hw:1,0,3".
    const auto cardPart = cardId.isNotEmpty() ? cardId : juce::String (card);
    return "hw:" + cardPart + "," + juce::String (device) + "," + juce::String (subdevice);
}

juce::StringArray AlsaMidiPortSource::makeNames (const std::vector<Port>& ports)
{
    juce::StringArray plainNames;

    for (const auto& port : ports)
    {
        auto name = port.subdeviceName.trim();

        if (name.isEmpty())
            name = port.deviceName.trim();

        if (name.isEmpty())
            name = port.cardName.trim();

        plainNames.add (name);
    }

    juce::StringArray names;

    // This is a second pass because a duplicate is only known once every name is. Two ports named
    // "Virtual Raw MIDI" at hw:1,0,0 and hw:1,0,1 become "Virtual Raw MIDI (hw:1,0,0)" and
    // "Virtual Raw MIDI (hw:1,0,1)", and a port with no name shows only its hardware id.
    for (size_t i = 0; i < ports.size(); ++i)
    {
        const auto& name = plainNames[(int) i];
        const auto hardwareId = ports[i].getHardwareId();

        if (name.isEmpty())
            names.add (hardwareId);
        else if (std::count (plainNames.begin(), plainNames.end(), name) > 1)
            names.add (name + " (" + hardwareId + ")");
        else
            names.add (name);
    }

    return names;
}

std::vector<AlsaMidiPortSource::Port> AlsaMidiPortSource::findPorts (bool outputs)
{
    std::vector<Port> ports;
    const auto stream = outputs ? SND_RAWMIDI_STREAM_OUTPUT : SND_RAWMIDI_STREAM_INPUT;
    const auto cardInfo = allocate (snd_ctl_card_info_malloc, snd_ctl_card_info_free);
    const auto info = allocate (snd_rawmidi_info_malloc, snd_rawmidi_info_free);

    // Without these info buffers no card can be asked, so the listing comes back empty, as if
    // there were no cards.
    if (cardInfo == nullptr || info == nullptr)
        return ports;

    // snd_card_next moves from -1 to the first card and sets -1 after the last one; the loop also
    // ends when it reports an error.
    for (auto card = -1; snd_card_next (&card) >= 0 && card >= 0;)
    {
        snd_ctl_t* openedControl = nullptr;

        if (snd_ctl_open (&openedControl, ("hw:" + juce::String (card)).toRawUTF8(), 0) < 0)
            continue;

        // Closes this card's control at the end of each pass, including when a device query skips
        // ahead with continue.
        const AlsaPointer<snd_ctl_t> control (openedControl, [] (snd_ctl_t* c) { snd_ctl_close (c); });
        juce::String cardName, cardId;

        // When the card's info cannot be read, its name and id stay empty, so its ports open by
        // card number.
        if (snd_ctl_card_info (control.get(), cardInfo.get()) >= 0)
        {
            cardName = juce::String::fromUTF8 (snd_ctl_card_info_get_name (cardInfo.get()));
            cardId = juce::String::fromUTF8 (snd_ctl_card_info_get_id (cardInfo.get()));
        }

        for (auto device = -1; snd_ctl_rawmidi_next_device (control.get(), &device) >= 0 && device >= 0;)
        {
            snd_rawmidi_info_set_device (info.get(), (unsigned int) device);
            snd_rawmidi_info_set_stream (info.get(), stream);
            snd_rawmidi_info_set_subdevice (info.get(), 0);

            // A device without this direction answers with an error.
            if (snd_ctl_rawmidi_info (control.get(), info.get()) < 0)
                continue;

            const auto numSubdevices = (int) snd_rawmidi_info_get_subdevices_count (info.get());

            for (auto subdevice = 0; subdevice < numSubdevices; ++subdevice)
            {
                snd_rawmidi_info_set_subdevice (info.get(), (unsigned int) subdevice);

                if (snd_ctl_rawmidi_info (control.get(), info.get()) < 0)
                    continue;

                ports.push_back ({ card, device, subdevice, cardName,
                                   juce::String::fromUTF8 (snd_rawmidi_info_get_name (info.get())),
                                   juce::String::fromUTF8 (snd_rawmidi_info_get_subdevice_name (info.get())),
                                   cardId });
            }
        }
    }

    return ports;
}

//==============================================================================
AlsaMidiPortSource::AlsaMidiPortSource() = default;
AlsaMidiPortSource::~AlsaMidiPortSource() = default;

juce::StringArray AlsaMidiPortSource::getOutputNames()
{
    // Each listing replaces the stored one, so later indices refer to this list.
    outputs = findPorts (true);
    outputsListed = true;
    return makeNames (outputs);
}

juce::StringArray AlsaMidiPortSource::getInputNames()
{
    inputs = findPorts (false);
    inputsListed = true;
    return makeNames (inputs);
}

std::unique_ptr<MidiOutputPort> AlsaMidiPortSource::openOutput (int index)
{
    // An index only means something against a listing, so a first open without one makes the
    // listing now.
    if (! outputsListed)
        getOutputNames();

    if (! juce::isPositiveAndBelow (index, (int) outputs.size()))
        return {};

    // A device that cannot be opened or set up gives an empty pointer.
    if (auto device = AlsaRawMidiDevice::open (outputs[(size_t) index].getOpeningName(), AlsaRawMidiDevice::Direction::output))
        return std::make_unique<AlsaMidiOutputPort> (std::move (device));

    return {};
}

std::unique_ptr<MidiInputPort> AlsaMidiPortSource::openInput (int index, juce::MidiInputCallback& callback)
{
    if (! inputsListed)
        getInputNames();

    if (! juce::isPositiveAndBelow (index, (int) inputs.size()))
        return {};

    // This works like openOutput, with the callback handed on to the input port.
    if (auto device = AlsaRawMidiDevice::open (inputs[(size_t) index].getOpeningName(), AlsaRawMidiDevice::Direction::input))
        return std::make_unique<AlsaMidiInputPort> (std::move (device), callback);

    return {};
}
