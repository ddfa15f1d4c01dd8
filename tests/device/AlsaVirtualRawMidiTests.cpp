// These tests need the kernel's virtual raw MIDI card (the snd-virmidi module) and skip without
// it. Its raw MIDI devices are each a sequencer port; the test connects device 0's port to device
// 1's, so that what is written to device 0's raw output comes back at device 1's raw input.
#include "DeviceTestHelpers.h"

#include "device/alsa/AlsaMidiPortSource.h"

#include <alsa/asoundlib.h>
#include <gmock/gmock.h>

#include <mutex>

using namespace talvion::test;

namespace
{
    using Bytes = std::vector<juce::uint8>;
    using Port = AlsaMidiPortSource::Port;

    // Returns the position of the port with the given card, device and subdevice in the list, or
    // -1 if it is not there.
    int findPort (const std::vector<Port>& ports, int card, int device, int subdevice)
    {
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].card == card && ports[i].device == device && ports[i].subdevice == subdevice)
                return (int) i;

        return -1;
    }

    // A sequencer connection from one raw MIDI device's port to another's, for the test's life.
    class SequencerConnection
    {
    public:
        SequencerConnection (int card, int fromDevice, int toDevice)
        {
            // If the sequencer cannot be opened, the handle is reset to nullptr so the destructor
            // does not close it. connected stays false.
            if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
            {
                sequencer = nullptr;
                return;
            }

            const auto from = findClient (card, fromDevice), to = findClient (card, toDevice);

            // If either client is missing, no subscription is allocated and connected stays false,
            // which SetUp reports as a failure.
            if (from < 0 || to < 0)
                return;

            snd_seq_port_subscribe_malloc (&subscription);
            // Connects port 0 of one client to port 0 of the other.
            const snd_seq_addr_t sender { (unsigned char) from, 0 }, destination { (unsigned char) to, 0 };
            snd_seq_port_subscribe_set_sender (subscription, &sender);
            snd_seq_port_subscribe_set_dest (subscription, &destination);
            // connected is set only when the subscription succeeds. Only then does the destructor
            // unsubscribe.
            connected = snd_seq_subscribe_port (sequencer, subscription) >= 0;
        }

        ~SequencerConnection()
        {
            // Unsubscribes before the subscription object is freed and before the sequencer is
            // closed, because unsubscribing needs both.
            if (connected)
                snd_seq_unsubscribe_port (sequencer, subscription);

            if (subscription != nullptr)
                snd_seq_port_subscribe_free (subscription);

            if (sequencer != nullptr)
                snd_seq_close (sequencer);
        }

        bool isConnected() const noexcept   { return connected; }

    private:
        // The virtual card names the client of each device "Virtual Raw MIDI CARD-DEVICE".
        int findClient (int card, int device) const
        {
            snd_seq_client_info_t* info = nullptr;
            snd_seq_client_info_malloc (&info);
            // Setting the client to -1 makes the first snd_seq_query_next_client call return the
            // first client.
            snd_seq_client_info_set_client (info, -1);
            // For card 2 and device 1 the suffix is " 2-1". The leading space stops " 12-1" from
            // matching card 2. The card check below also has to hold.
            const auto suffix = " " + juce::String (card) + "-" + juce::String (device);
            auto found = -1;

            // Stops at the first client that matches and returns -1 if none does.
            while (found < 0 && snd_seq_query_next_client (sequencer, info) >= 0)
                if (snd_seq_client_info_get_card (info) == card
                     && juce::String::fromUTF8 (snd_seq_client_info_get_name (info)).endsWith (suffix))
                    found = snd_seq_client_info_get_client (info);

            snd_seq_client_info_free (info);
            return found;
        }

        snd_seq_t* sequencer = nullptr;
        snd_seq_port_subscribe_t* subscription = nullptr;
        bool connected = false;
    };

    // Gathers the raw bytes of each message that arrives. The input's thread adds them while the
    // test thread reads them, so the lock guards the list.
    class Collector  : public juce::MidiInputCallback
    {
    public:
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            const std::lock_guard<std::mutex> sl (lock);
            messages.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());
        }

        // Polls every millisecond until at least count messages have arrived or the timeout has
        // passed. It then returns a copy of everything so far, so a timeout shows up as a short
        // list when the test compares sizes.
        std::vector<Bytes> waitFor (size_t count, int timeoutMs = 20000) const
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            for (;;)
            {
                {
                    const std::lock_guard<std::mutex> sl (lock);

                    if (messages.size() >= count || juce::Time::getMillisecondCounter() > end)
                        return messages;
                }

                juce::Thread::sleep (1);
            }
        }

    private:
        mutable std::mutex lock;
        std::vector<Bytes> messages;
    };

    // Builds a sysex with numDataBytes data bytes. Masking with 0x7f keeps each data byte below
    // 0x80, so none can be taken for a status byte. For example, seed 5 gives the bytes 5, 18, 31
    // and so on, and 0 data bytes gives just F0 F7.
    Bytes sysexBytes (int numDataBytes, int seed)
    {
        Bytes message { 0xf0 };

        for (int i = 0; i < numDataBytes; ++i)
            message.push_back ((juce::uint8) ((i * 13 + seed) & 0x7f));

        message.push_back (0xf7);
        return message;
    }
}

//==============================================================================
class AlsaVirtualRawMidi  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Finds the card whose card name is "VirMIDI". If there is more than one, the last one
        // listed is used.
        for (const auto& port : AlsaMidiPortSource::findPorts (true))
            if (port.cardName == "VirMIDI")
                card = port.card;

        if (card < 0)
            GTEST_SKIP() << "no virtual raw MIDI card (load the snd-virmidi module)";

        // Connects device 0 to device 1 so that output written on device 0 arrives at device 1's
        // input.
        connection = std::make_unique<SequencerConnection> (card, 0, 1);
        ASSERT_TRUE (connection->isConnected());

        // The positions in the findPorts (true) and findPorts (false) lists are used below as the
        // indices for openOutput and openInput.
        outputIndex = findPort (AlsaMidiPortSource::findPorts (true), card, 0, 0);
        inputIndex = findPort (AlsaMidiPortSource::findPorts (false), card, 1, 0);
        ASSERT_GE (outputIndex, 0);
        ASSERT_GE (inputIndex, 0);
    }

    int card = -1, outputIndex = -1, inputIndex = -1;
    std::unique_ptr<SequencerConnection> connection;
};

TEST_F (AlsaVirtualRawMidi, ListsEverySubdeviceOfTheCardUnderANameOfItsOwn)
{
    AlsaMidiPortSource ports;

    // The same checks apply to the output list and the input list.
    for (const auto& names : { ports.getOutputNames(), ports.getInputNames() })
    {
        juce::StringArray cardNames;

        for (const auto& name : names)
            if (name.startsWith ("Virtual Raw MIDI (hw:" + juce::String (card) + ","))
                cardNames.add (name);

        // The test expects 64 names for the card, one per subdevice of 4 devices with 16 each, all
        // ending in their hardware id because they share one name.
        EXPECT_EQ (cardNames.size(), 4 * 16);
        EXPECT_TRUE (cardNames.contains ("Virtual Raw MIDI (hw:" + juce::String (card) + ",3,15)"));

        auto unique = names;
        unique.removeDuplicates (false);
        // Names must be unique across the whole list, not only within this card.
        EXPECT_EQ (unique.size(), names.size());
    }
}

TEST_F (AlsaVirtualRawMidi, CarriesEveryMessageWholeAndInOrder)
{
    AlsaMidiPortSource ports;
    // The name lists are fetched first, because openInput and openOutput take an index into these
    // lists.
    ports.getOutputNames();
    ports.getInputNames();
    Collector collector;

    auto input = ports.openInput (inputIndex, collector);
    auto output = ports.openOutput (outputIndex);
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    // The input is started before anything is sent, so no message arrives before the collector can
    // receive it.
    input->start();

    // In batches that fit the input's kernel buffer, so that a slow reader in a slow machine
    // loses nothing on the virtual card's side.
    std::vector<Bytes> sent;
    // Counts the bytes sent, for the throughput line printed at the end.
    size_t numBytes = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int batch = 0; batch < 40; ++batch)
    {
        for (int i = 0; i < 10; ++i)
        {
            // Data lengths run from 1 to 300 and then start again. For example, batch 3, message 4
            // is message number 34, which has 35 data bytes and 37 bytes in all.
            sent.push_back (sysexBytes (1 + (batch * 10 + i) % 300, batch + i));
            numBytes += sent.back().size();
            ASSERT_TRUE (output->sendMessageNow (juce::MidiMessage (sent.back().data(), (int) sent.back().size(), 0.0)));
        }

        // Each batch must be fully written, and all messages so far received, before the next
        // batch starts. At most ten messages are ever in flight.
        ASSERT_TRUE (output->waitUntilSent());
        ASSERT_EQ (collector.waitFor (sent.size()).size(), sent.size()) << "batch " << batch;
    }

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::cout << numBytes << " bytes in " << sent.size() << " messages in " << juce::roundToInt (elapsed) << " ms" << std::endl;

    // A three-byte controller message after the sysex traffic checks that a short message still
    // arrives intact and last. On channel 3 its bytes are B2 07 64.
    const auto shortMessage = juce::MidiMessage::controllerEvent (3, 7, 100);
    ASSERT_TRUE (output->sendMessageNow (shortMessage));
    sent.push_back ({ shortMessage.getRawData(), shortMessage.getRawData() + shortMessage.getRawDataSize() });

    // Compares every message byte for byte and in order, not only the count.
    EXPECT_EQ (collector.waitFor (sent.size()), sent);
    input->stop();
}

TEST_F (AlsaVirtualRawMidi, AnOutputInUseCannotBeOpenedAgain)
{
    AlsaMidiPortSource ports;
    ports.getOutputNames();

    auto first = ports.openOutput (outputIndex);
    ASSERT_NE (first, nullptr);
    // A second open of an output that is already open must fail while the first is held.
    EXPECT_EQ (ports.openOutput (outputIndex), nullptr);

    // Once the first port is released, the same output can be opened again.
    first.reset();
    EXPECT_NE (ports.openOutput (outputIndex), nullptr);
}

TEST_F (AlsaVirtualRawMidi, TalvionsInterfaceSendsAndReadsThroughThePorts)
{
    AlsaMidiPortSource ports;
    MidiInterfaceClass midi (true, true, ports);

    // Selector item ids are one more than the port's index, so the index is offset by one.
    choose (midi, "Output Selector", outputIndex + 1);
    choose (midi, "Input Selector", inputIndex + 1);
    ASSERT_TRUE (midi.isConnected());

    const Bytes query { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x03, 0xf7 };
    midi.sendData (query.data(), (int) query.size());

    Bytes received;
    const auto end = juce::Time::getMillisecondCounter() + 10000;

    // Reads in chunks of up to 64 bytes until the whole query has come back or 10 seconds have
    // passed. The loopback on the virtual card returns the bytes unchanged.
    while (received.size() < query.size() && juce::Time::getMillisecondCounter() < end)
    {
        juce::uint8 buffer[64];
        const auto numRead = midi.readData (buffer, sizeof (buffer));
        received.insert (received.end(), buffer, buffer + numRead);
        juce::Thread::sleep (1);
    }

    EXPECT_EQ (received, query);
}
