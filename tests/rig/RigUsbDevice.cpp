/*
 * Plays the host side of a usbredir connection over a unix socket, so that the guest sees a USB
 * MIDI device backed by a VirtualVarnet. connect() opens the socket and a wake pipe, and wires the
 * parser's C callbacks, which forward through priv to the member functions. run() then loops on
 * ppoll: it lets the parser read and dispatch packets, completes OUT transfers whose wire time has
 * passed, serves IN requests and flushes the parser's output. Bulk OUT data is decoded into MIDI
 * bytes, scheduled on a simulated wire at settings.bytesPerSecond and handed to the virtual device
 * only when due. The device's answers arrive through handleIncomingMidiMessage, are queued under
 * answersLock, and the pipe wakes the loop. When the loop ends, each Arrival takes the kind that
 * the virtual device recorded for the same message.
 */
#include "RigUsbDevice.h"
#include "UsbMidiDescriptors.h"

#include <usbredirparser.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    // Standard requests on endpoint 0 that the device answers itself; QEMU handles SET_ADDRESS and
    // turns SET_CONFIGURATION and SET_INTERFACE into packets of their own.
    constexpr juce::uint8 getStatusRequest = 0;
    constexpr juce::uint8 clearFeatureRequest = 1;
    constexpr juce::uint8 setFeatureRequest = 3;
    constexpr juce::uint8 getDescriptorRequest = 6;
    // In bmRequestType, bit 7 set means data flows from device to host, and bits 5-6 at zero
    // (requestTypeMask) mark a standard request rather than a class or vendor one.
    constexpr juce::uint8 deviceToHost = 0x80;
    constexpr juce::uint8 requestTypeMask = 0x60;

    // Polled this often for the unplug cues while nothing else happens.
    constexpr double cuePollMs = 20.0;

    // Recovers the device from the parser's priv pointer, which connect() sets; every forwarding
    // callback below goes through it.
    RigUsbDevice& deviceOf (void* priv)     { return *static_cast<RigUsbDevice*> (priv); }

    // With the 32-bit bulk length capability, a length is split over two 16-bit fields; e.g.
    // length 0x0010 with length_high 0x0002 gives 0x20010, which is 131088 bytes.
    juce::uint32 bulkLength (const usb_redir_bulk_packet_header& header)
    {
        return (juce::uint32) header.length | ((juce::uint32) header.length_high << 16);
    }

    // Only warnings and more severe messages reach stderr, since more severe levels carry smaller
    // numbers.
    void logMessage (void*, int level, const char* message)
    {
        if (level <= usbredirparser_warning)
            std::fprintf (stderr, "usbredir: %s\n", message);
    }

    // These adapters turn the parser's C signatures into member calls; the parser invokes them
    // from inside usbredirparser_do_read and do_write.
    int readFromSocket (void* priv, uint8_t* data, int count)       { return deviceOf (priv).readSocket (data, count); }
    int writeToSocket (void* priv, uint8_t* data, int count)        { return deviceOf (priv).writeSocket (data, count); }
    void hello (void* priv, usb_redir_hello_header*)                { deviceOf (priv).hostSaidHello(); }
    void ignoreReset (void*)                                        {}

    void controlPacket (void* priv, uint64_t id, usb_redir_control_packet_header* header, uint8_t* data, int length)
    {
        deviceOf (priv).controlPacket (id, *header, data, length);
    }

    void bulkPacket (void* priv, uint64_t id, usb_redir_bulk_packet_header* header, uint8_t* data, int length)
    {
        deviceOf (priv).bulkPacket (id, *header, data, length);
    }

    void cancelPacket (void* priv, uint64_t id)                      { deviceOf (priv).cancelPacket (id); }
    void disconnectAck (void* priv)                                  { deviceOf (priv).disconnectAcknowledged(); }
    void getConfiguration (void* priv, uint64_t id)                  { deviceOf (priv).getConfiguration (id); }

    void setConfiguration (void* priv, uint64_t id, usb_redir_set_configuration_header* header)
    {
        deviceOf (priv).setConfiguration (id, header->configuration);
    }

    void setAltSetting (void* priv, uint64_t id, usb_redir_set_alt_setting_header* header)
    {
        deviceOf (priv).setAltSetting (id, header->interface, header->alt);
    }

    void getAltSetting (void* priv, uint64_t id, usb_redir_get_alt_setting_header* header)
    {
        deviceOf (priv).getAltSetting (id, header->interface);
    }

    // The device has no isochronous, interrupt or stream endpoints; QEMU asks for none of them,
    // but the parser calls whatever arrives.
    void ignoreIsoStream (void*, uint64_t, usb_redir_start_iso_stream_header*)                              {}
    void ignoreStopIsoStream (void*, uint64_t, usb_redir_stop_iso_stream_header*)                           {}
    void ignoreInterruptReceiving (void*, uint64_t, usb_redir_start_interrupt_receiving_header*)            {}
    void ignoreStopInterruptReceiving (void*, uint64_t, usb_redir_stop_interrupt_receiving_header*)         {}
    void ignoreAllocStreams (void*, uint64_t, usb_redir_alloc_bulk_streams_header*)                         {}
    void ignoreFreeStreams (void*, uint64_t, usb_redir_free_bulk_streams_header*)                           {}
    void ignoreBulkReceiving (void*, uint64_t, usb_redir_start_bulk_receiving_header*)                      {}
    void ignoreStopBulkReceiving (void*, uint64_t, usb_redir_stop_bulk_receiving_header*)                   {}
    void ignoreFilterReject (void*)                                                                         {}
    // The callback receives the rules array and releases it with free, without applying any rule.
    void ignoreFilter (void*, usbredirfilter_rule* rules, int)                                              { std::free (rules); }

    void ignoreIsoPacket (void* priv, uint64_t, usb_redir_iso_packet_header*, uint8_t* data, int)
    {
        // Iso and interrupt packets are never served, but their payload is still handed back to
        // the parser.
        deviceOf (priv).freePacketData (data);
    }

    void ignoreInterruptPacket (void* priv, uint64_t, usb_redir_interrupt_packet_header*, uint8_t* data, int)
    {
        deviceOf (priv).freePacketData (data);
    }
}

//==============================================================================
RigUsbDevice::RigUsbDevice (const Settings& deviceSettings)
    : settings (deviceSettings),
      varnet (deviceSettings.behaviour, 0.0, deviceSettings.logFile, deviceSettings.expectedImage)
{
    // Registers this object as the virtual device's MIDI input, so the device's answers come back
    // through handleIncomingMidiMessage.
    varnet.connectInput (*this);
}

RigUsbDevice::~RigUsbDevice()
{
    varnet.disconnectInput (*this);

    if (parser != nullptr)
        usbredirparser_destroy (parser);

    // A descriptor still at -1 was never opened, because connect() failed early or never ran, and
    // is skipped.
    for (const auto fd : { socketFd, wakeFds[0], wakeFds[1] })
        if (fd >= 0)
            ::close (fd);
}

// Milliseconds since hostSaidHello() set pluggedAt; every Arrival and transfer time is measured on
// this scale.
double RigUsbDevice::nowMs() const
{
    return juce::Time::getMillisecondCounterHiRes() - pluggedAt;
}

// Payloads passed to the callbacks must be returned to the parser; null data, from a packet with
// no payload, is skipped.
void RigUsbDevice::freePacketData (juce::uint8* data)
{
    if (data != nullptr)
        usbredirparser_free_packet_data (parser, data);
}

//==============================================================================
bool RigUsbDevice::connect (int timeoutMs)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;

    // sun_path needs room for the path plus its terminating zero, so a path of exactly
    // sizeof(sun_path) bytes is also rejected; this keeps the strcpy below in bounds.
    if (settings.socketPath.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;

    std::strcpy (address.sun_path, settings.socketPath.toRawUTF8());
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    // QEMU creates its socket a moment after it starts.
    for (;;)
    {
        // A fresh socket is made on each attempt, because a socket whose connect failed is closed
        // below rather than reused.
        socketFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (socketFd < 0)
            return false;

        if (::connect (socketFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
            break;

        ::close (socketFd);
        socketFd = -1;

        // The attempts repeat every 50 ms until the deadline; e.g. a 1000 ms timeout allows
        // roughly 20 of them.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::Thread::sleep (50);
    }

    ::fcntl (socketFd, F_SETFL, ::fcntl (socketFd, F_GETFL) | O_NONBLOCK);

    // The wake pipe lets handleIncomingMidiMessage interrupt run()'s ppoll. Both ends are
    // non-blocking, so neither the one-byte write nor the drain loop can block.
    if (::pipe2 (wakeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;

    // Every callback is set, the unused ones to the no-op handlers above, because the parser calls
    // the handler for whatever kind of packet arrives.
    parser = usbredirparser_create();
    parser->priv = this;
    parser->log_func = logMessage;
    parser->read_func = readFromSocket;
    parser->write_func = writeToSocket;
    parser->hello_func = hello;
    parser->reset_func = ignoreReset;
    parser->control_packet_func = ::controlPacket;
    parser->bulk_packet_func = ::bulkPacket;
    parser->iso_packet_func = ignoreIsoPacket;
    parser->interrupt_packet_func = ignoreInterruptPacket;
    parser->cancel_data_packet_func = ::cancelPacket;
    parser->set_configuration_func = ::setConfiguration;
    parser->get_configuration_func = ::getConfiguration;
    parser->set_alt_setting_func = ::setAltSetting;
    parser->get_alt_setting_func = ::getAltSetting;
    parser->start_iso_stream_func = ignoreIsoStream;
    parser->stop_iso_stream_func = ignoreStopIsoStream;
    parser->start_interrupt_receiving_func = ignoreInterruptReceiving;
    parser->stop_interrupt_receiving_func = ignoreStopInterruptReceiving;
    parser->alloc_bulk_streams_func = ignoreAllocStreams;
    parser->free_bulk_streams_func = ignoreFreeStreams;
    parser->start_bulk_receiving_func = ignoreBulkReceiving;
    parser->stop_bulk_receiving_func = ignoreStopBulkReceiving;
    parser->filter_reject_func = ignoreFilterReject;
    parser->filter_filter_func = ignoreFilter;
    parser->device_disconnect_ack_func = disconnectAck;

    // These capabilities go into this side's hello. The 32-bit bulk length capability is why
    // bulkLength() and replyBulk() split lengths over length and length_high.
    uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    usbredirparser_caps_set_cap (caps, usb_redir_cap_connect_device_version);
    usbredirparser_caps_set_cap (caps, usb_redir_cap_device_disconnect_ack);
    usbredirparser_caps_set_cap (caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap (caps, usb_redir_cap_64bits_ids);
    usbredirparser_caps_set_cap (caps, usb_redir_cap_32bits_bulk_length);
    // init queues this side's hello, and run() writes it once the parser reports data to write.
    usbredirparser_init (parser, "Talvion rig device", caps, USB_REDIR_CAPS_SIZE, usbredirparser_fl_usb_host);
    return true;
}

// Returning 0 tells the parser that nothing is available yet. recv returning 0 means the peer
// closed, so that case falls through to hostGone and -1.
int RigUsbDevice::readSocket (juce::uint8* data, int count)
{
    const auto got = ::recv (socketFd, data, (size_t) count, 0);

    if (got > 0)
        return (int) got;

    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;

    hostGone = true;
    return -1;
}

// MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure sets hostGone instead. A
// count of 0 lets the parser keep its queued bytes for the next do_write.
int RigUsbDevice::writeSocket (const juce::uint8* data, int count)
{
    const auto sent = ::send (socketFd, data, (size_t) count, MSG_NOSIGNAL);

    if (sent >= 0)
        return (int) sent;

    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;

    hostGone = true;
    return -1;
}

//==============================================================================
void RigUsbDevice::sendInterfaceAndEndpointInfo()
{
    // Two interfaces are announced: audio control (class 1, subclass 1) and MIDI streaming (class
    // 1, subclass 3).
    usb_redir_interface_info_header interfaces {};
    interfaces.interface_count = 2;
    interfaces.interface[0] = UsbMidiDescriptors::audioControlInterface;
    interfaces.interface_class[0] = 1;
    interfaces.interface_subclass[0] = 1;
    interfaces.interface[1] = UsbMidiDescriptors::midiStreamingInterface;
    interfaces.interface_class[1] = 1;
    interfaces.interface_subclass[1] = 3;
    usbredirparser_send_interface_info (parser, &interfaces);

    // Endpoints are indexed by number, the IN ones from 16 on.
    usb_redir_ep_info_header endpoints {};
    // Every endpoint starts invalid; only control endpoint 0 in both directions and the two bulk
    // endpoints are then marked.
    std::memset (endpoints.type, usb_redir_type_invalid, sizeof (endpoints.type));

    for (const auto index : { 0, 16 })
    {
        endpoints.type[index] = usb_redir_type_control;
        endpoints.max_packet_size[index] = UsbMidiDescriptors::maxPacketSize;
    }

    // The low four bits give the endpoint number, and IN endpoints sit 16 higher; e.g. an IN
    // address 0x81 lands at index 17, and an OUT address 0x02 at index 2.
    for (const auto index : { UsbMidiDescriptors::bulkOutEndpoint & 0x0f, 16 + (UsbMidiDescriptors::bulkInEndpoint & 0x0f) })
    {
        endpoints.type[index] = usb_redir_type_bulk;
        endpoints.interface[index] = UsbMidiDescriptors::midiStreamingInterface;
        endpoints.max_packet_size[index] = UsbMidiDescriptors::maxPacketSize;
    }

    usbredirparser_send_ep_info (parser, &endpoints);
}

void RigUsbDevice::hostSaidHello()
{
    // The interface and endpoint layout is sent ahead of the connect packet, so it is already
    // known when the device appears.
    sendInterfaceAndEndpointInfo();

    usb_redir_device_connect_header connect {};
    connect.speed = usb_redir_speed_full;
    connect.vendor_id = UsbMidiDescriptors::vendorId;
    connect.product_id = UsbMidiDescriptors::productId;
    connect.device_version_bcd = UsbMidiDescriptors::deviceRelease;
    usbredirparser_send_device_connect (parser, &connect);

    // Time zero for nowMs() is the moment the connect packet is queued, and the virtual device is
    // told at the same point that its output is open.
    pluggedAt = juce::Time::getMillisecondCounterHiRes();
    varnet.outputOpened();
}

void RigUsbDevice::controlPacket (juce::uint64 id, usb_redir_control_packet_header& header,
                                  const juce::uint8* data, int dataLength)
{
    UsbMidiCodec::Bytes reply;
    auto status = (int) usb_redir_success;
    // A standard GET_DESCRIPTOR is answered from UsbMidiDescriptors and stalls when the result is
    // empty. GET_STATUS returns two zero bytes. Standard host-to-device CLEAR_FEATURE and
    // SET_FEATURE succeed with no effect. Everything else, every class request included, stalls.
    const auto isStandard = (header.requesttype & requestTypeMask) == 0;
    const auto toHost = (header.requesttype & deviceToHost) != 0;

    if (isStandard && toHost && header.request == getDescriptorRequest)
    {
        reply = UsbMidiDescriptors::forRequest (header.value);

        if (reply.empty())
            status = usb_redir_stall;
    }
    else if (isStandard && toHost && header.request == getStatusRequest)
    {
        reply = { 0, 0 };
    }
    else if (! (isStandard && ! toHost && (header.request == clearFeatureRequest || header.request == setFeatureRequest)))
    {
        // Class requests and everything else: the device has nothing to set or report.
        status = usb_redir_stall;
    }

    // The request's payload is unused, but it belongs to this callback and is released before the
    // reply.
    freePacketData (const_cast<juce::uint8*> (data));
    juce::ignoreUnused (dataLength);

    header.status = (juce::uint8) status;

    if (toHost)
    {
        // The reply never exceeds the length the host asked for; e.g. a request for 9 bytes of a
        // longer configuration descriptor gets only the first 9. The header is reused, so only its
        // status and length change.
        if (reply.size() > header.length)
            reply.resize (header.length);

        header.length = (juce::uint16) reply.size();
        usbredirparser_send_control_packet (parser, id, &header, reply.empty() ? nullptr : reply.data(), (int) reply.size());
    }
    else
    {
        usbredirparser_send_control_packet (parser, id, &header, nullptr, 0);
    }
}

void RigUsbDevice::setConfiguration (juce::uint64 id, int configuration)
{
    usb_redir_configuration_status_header reply {};
    // Configuration 0 and the descriptor's own value succeed, and any other value stalls. The
    // interface and endpoint info is sent again after the status.
    reply.status = configuration == UsbMidiDescriptors::configurationValue || configuration == 0
                       ? usb_redir_success : usb_redir_stall;
    reply.configuration = (juce::uint8) configuration;
    usbredirparser_send_configuration_status (parser, id, &reply);
    sendInterfaceAndEndpointInfo();
}

void RigUsbDevice::getConfiguration (juce::uint64 id)
{
    usb_redir_configuration_status_header reply {};
    reply.status = usb_redir_success;
    reply.configuration = UsbMidiDescriptors::configurationValue;
    usbredirparser_send_configuration_status (parser, id, &reply);
}

void RigUsbDevice::setAltSetting (juce::uint64 id, int interface, int alt)
{
    usb_redir_alt_setting_status_header reply {};
    // Every interface has only alternate setting 0; any other request stalls, and the reply still
    // reports 0 as the current setting.
    reply.status = alt == 0 ? usb_redir_success : usb_redir_stall;
    reply.interface = (juce::uint8) interface;
    reply.alt = 0;
    usbredirparser_send_alt_setting_status (parser, id, &reply);
}

void RigUsbDevice::getAltSetting (juce::uint64 id, int interface)
{
    // GET_ALT_SETTING shares the reply of SET_ALT_SETTING, always reporting setting 0 with
    // success.
    setAltSetting (id, interface, 0);
}

//==============================================================================
void RigUsbDevice::bulkPacket (juce::uint64 id, usb_redir_bulk_packet_header& header, const juce::uint8* data, int dataLength)
{
    const auto length = bulkLength (header);

    if (header.endpoint == UsbMidiDescriptors::bulkInEndpoint)
    {
        // An IN request carries no data. It waits in inRequests until serveInRequests has packets
        // for it, which can be much later.
        inRequests.push_back ({ id, header.endpoint, length });
        freePacketData (const_cast<juce::uint8*> (data));
        serveInRequests();
        return;
    }

    if (header.endpoint != UsbMidiDescriptors::bulkOutEndpoint)
    {
        freePacketData (const_cast<juce::uint8*> (data));
        replyBulk (id, header.endpoint, usb_redir_stall, 0, nullptr);
        return;
    }

    // length keeps the full size the guest sent, because the success reply reports that many bytes
    // as taken, including any trailing partial packet that is not decoded.
    OutTransfer transfer { id, header.endpoint, (juce::uint32) dataLength, {}, 0.0, 0.0 };

    // Each event packet of packetSize bytes carries its MIDI bytes after a header byte, and
    // numMidiBytes reads how many there are; a trailing partial packet is skipped.
    for (int i = 0; i + UsbMidiCodec::packetSize <= dataLength; i += UsbMidiCodec::packetSize)
    {
        const auto count = UsbMidiCodec::numMidiBytes (data + i);
        transfer.midiBytes.insert (transfer.midiBytes.end(), data + i + 1, data + i + 1 + count);
    }

    freePacketData (const_cast<juce::uint8*> (data));

    // The wire takes the transfers one after another: this one's bytes start crossing when the
    // last byte before them has crossed, or now if the wire is idle.
    const auto now = nowMs();
    // E.g. at 3125 bytes per second, a 6-byte transfer arriving at 100 ms on an idle wire runs
    // from 100 to 101.92 ms, and a second transfer arriving at 101 ms starts at 101.92.
    transfer.firstByteMs = juce::jmax (now, wireFreeAtMs);
    // With bytesPerSecond at 0, a transfer is due at once rather than after the earlier ones, and
    // wireFreeAtMs does not advance past now.
    transfer.completeMs = settings.bytesPerSecond > 0.0
                              ? transfer.firstByteMs + (double) transfer.midiBytes.size() * 1000.0 / settings.bytesPerSecond
                              : now;
    wireFreeAtMs = transfer.completeMs;
    outTransfers.push_back (std::move (transfer));
    // Called at once, so a transfer that is already due (every transfer, when there is no rate) is
    // answered inside this callback.
    completeDueTransfers();
}

void RigUsbDevice::completeDueTransfers()
{
    // Transfers complete in order. The unplug cue is checked between transfers, so the transfer
    // that crosses unplugAfterBytes is still taken whole, and later ones stay unanswered.
    while (! outTransfers.empty() && outTransfers.front().completeMs <= nowMs() && unplugCue().isEmpty())
    {
        const auto transfer = std::move (outTransfers.front());
        outTransfers.pop_front();
        // The success reply reports the guest's full length and carries no data, and it is queued
        // before the bytes reach the virtual device.
        replyBulk (transfer.id, transfer.endpoint, usb_redir_success, transfer.length, nullptr);
        takeBytes (transfer);
    }
}

void RigUsbDevice::takeBytes (const OutTransfer& transfer)
{
    const auto msPerByte = settings.bytesPerSecond > 0.0 ? 1000.0 / settings.bytesPerSecond : 0.0;
    // Byte times are spread evenly from firstByteMs. A message's first time is the start of the
    // byte that opens it, and its last time is the end of the byte that completes it.
    auto byteStartMs = transfer.firstByteMs;

    for (const auto byte : transfer.midiBytes)
    {
        const auto byteEndMs = byteStartMs + msPerByte;

        // messageFirstByteMs is a member, so a message split across transfers keeps the start time
        // of its first byte.
        if (! decoder.isInsideMessage())
            messageFirstByteMs = byteStartMs;

        // Counted before decoding, so every byte moves toward unplugAfterBytes, stray ones
        // included.
        ++numMidiBytes;

        if (decoder.addByte (byte))
        {
            const auto& message = decoder.getMessage();
            varnet.receive (juce::MidiMessage (message.data(), (int) message.size()));
            // kind stays other here; run() fills it in after the loop from the virtual device's
            // record.
            arrivals.push_back ({ messageFirstByteMs, byteEndMs, (int) message.size(), VirtualVarnet::MessageKind::other });
        }

        byteStartMs = byteEndMs;
    }
}

void RigUsbDevice::cancelPacket (juce::uint64 id)
{
    // An id is looked for first among the waiting IN requests, then among the unfinished OUT
    // transfers; an id found in neither gets no reply.
    for (auto i = inRequests.begin(); i != inRequests.end(); ++i)
    {
        if (i->id == id)
        {
            replyBulk (id, i->endpoint, usb_redir_cancelled, 0, nullptr);
            inRequests.erase (i);
            return;
        }
    }

    // A cancelled OUT transfer's bytes never reach the device; the wire's schedule keeps its
    // slot, as a real device would have started on it.
    for (auto i = outTransfers.begin(); i != outTransfers.end(); ++i)
    {
        if (i->id == id)
        {
            // These bytes are counted apart from numMidiBytes, so they never move toward
            // unplugAfterBytes.
            numCancelledBytes += (juce::int64) i->midiBytes.size();
            replyBulk (id, i->endpoint, usb_redir_cancelled, 0, nullptr);
            outTransfers.erase (i);
            return;
        }
    }
}

void RigUsbDevice::replyBulk (juce::uint64 id, juce::uint8 endpoint, int status, juce::uint32 length, const juce::uint8* data)
{
    usb_redir_bulk_packet_header header {};
    header.endpoint = endpoint;
    header.status = (juce::uint8) status;
    // The 32-bit length is split back into two 16-bit fields; e.g. 131088 becomes length 16 and
    // length_high 2. Without data, the length is still reported but no payload is sent.
    header.length = (juce::uint16) (length & 0xffff);
    header.length_high = (juce::uint16) (length >> 16);
    usbredirparser_send_bulk_packet (parser, id, &header, const_cast<juce::uint8*> (data), data != nullptr ? (int) length : 0);
}

//==============================================================================
void RigUsbDevice::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // This is a callback from the virtual device, so it only encodes the message into event
    // packets and appends them under answersLock; the parser is driven only from run().
    const auto packets = UsbMidiCodec::encode (message.getRawData(), message.getRawDataSize());

    {
        const std::lock_guard<std::mutex> lock (answersLock);
        answers.insert (answers.end(), packets.begin(), packets.end());
    }

    const juce::uint8 wake = 1;
    // One byte wakes run()'s ppoll, so the answer goes out without waiting for the poll timeout.
    // If the pipe is full the write fails, which is ignored, since a wake is already pending.
    juce::ignoreUnused (::write (wakeFds[1], &wake, 1));
}

void RigUsbDevice::serveInRequests()
{
    {
        const std::lock_guard<std::mutex> lock (answersLock);
        // The answers move to inPackets under the lock, so the rest of the work runs without
        // holding it.
        inPackets.insert (inPackets.end(), answers.begin(), answers.end());
        answers.clear();
    }

    while (! inRequests.empty() && ! inPackets.empty())
    {
        const auto request = inRequests.front();
        inRequests.pop_front();

        // Each request gets whole packets up to its length rounded down to a multiple of
        // packetSize, so no packet is split; a request shorter than one packet is answered with
        // zero bytes.
        const auto count = juce::jmin ((juce::uint32) inPackets.size(),
                                       request.length / UsbMidiCodec::packetSize * UsbMidiCodec::packetSize);
        const UsbMidiCodec::Bytes data (inPackets.begin(), inPackets.begin() + count);
        inPackets.erase (inPackets.begin(), inPackets.begin() + count);
        replyBulk (request.id, request.endpoint, usb_redir_success, count, data.data());
    }
}

//==============================================================================
juce::String RigUsbDevice::unplugCue() const
{
    // The cues are checked in this order, so an explicit request is reported even when the byte or
    // file cue also holds. A negative unplugAfterBytes turns off the byte cue, and a default File
    // turns off the file cue.
    if (unplugRequested)
        return "unplugged";

    if (settings.unplugAfterBytes >= 0 && numMidiBytes >= settings.unplugAfterBytes)
        return "bytes";

    if (settings.unplugFile != juce::File() && settings.unplugFile.exists())
        return "file";

    return {};
}

void RigUsbDevice::unplug()
{
    // The disconnect is queued, then the parser is pumped so that it gets written and the
    // acknowledgement gets read. The wait ends after 2000 ms, on an error, or when the host goes.
    usbredirparser_send_device_disconnect (parser);

    // QEMU acknowledges once the guest has been told; until then the device stays connected.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2000.0;

    while (! hostGone && ! disconnectAcked && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        pollfd fd { socketFd, (short) (POLLIN | (usbredirparser_has_data_to_write (parser) ? POLLOUT : 0)), 0 };

        if (::poll (&fd, 1, 50) > 0)
        {
            // A non-zero result from do_write is an error and ends the wait.
            if ((fd.revents & POLLOUT) != 0 && usbredirparser_do_write (parser) != 0)
                break;

            if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && usbredirparser_do_read (parser) == usbredirparser_read_io_error)
                break;
        }
    }
}

bool RigUsbDevice::run (int connectTimeoutMs)
{
    if (! connect (connectTimeoutMs))
    {
        endReason = "not connected";
        return false;
    }

    for (;;)
    {
        if (hostGone)
        {
            endReason = "host closed";
            break;
        }

        // The cues are checked at the top of every pass, so a cue raised during one pass is acted
        // on within the next poll timeout, at most cuePollMs.
        if (const auto cue = unplugCue(); cue.isNotEmpty())
        {
            unplug();
            endReason = cue;
            break;
        }

        auto waitMs = cuePollMs;

        // The wait shrinks to the time left before the earliest OUT transfer is due; e.g. 7.5 ms
        // left gives 7.5, and an overdue transfer gives 0, so the poll returns at once.
        if (! outTransfers.empty())
            waitMs = juce::jlimit (0.0, cuePollMs, outTransfers.front().completeMs - nowMs());

        pollfd fds[2] = { { socketFd, (short) (POLLIN | (usbredirparser_has_data_to_write (parser) ? POLLOUT : 0)), 0 },
                          { wakeFds[0], POLLIN, 0 } };
        // waitMs never exceeds cuePollMs, well under a second, so the nanosecond field alone holds
        // it; e.g. 7.5 ms becomes 7500000 ns.
        const timespec timeout { 0, (long) (waitMs * 1.0e6) };

        // EINTR, as from a signal handler that called requestUnplug(), just starts another pass.
        if (::ppoll (fds, 2, &timeout, nullptr) < 0 && errno != EINTR)
        {
            endReason = "host closed";
            break;
        }

        // do_read parses what is available and calls the callbacks above, which queue their
        // replies in the parser; a read error ends the loop on the next pass.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0
            && usbredirparser_do_read (parser) == usbredirparser_read_io_error)
            hostGone = true;

        if ((fds[1].revents & POLLIN) != 0)
        {
            juce::uint8 drained[64];

            // The pipe is drained fully so that a leftover byte cannot keep ppoll returning at
            // once; serveInRequests picks up the answers themselves.
            while (::read (wakeFds[0], drained, sizeof (drained)) > 0)
            {
            }
        }

        // Completions and IN answers are produced before the write, so the replies of this pass go
        // out before the next wait.
        completeDueTransfers();
        serveInRequests();

        if (usbredirparser_has_data_to_write (parser) && usbredirparser_do_write (parser) != 0)
            hostGone = true;
    }

    // Each message received made one entry in the virtual device's record, in the same order.
    const auto received = varnet.getReceivedMessages();

    // Arrivals and received messages are matched by index; the loop stops at the shorter list, and
    // any further arrivals keep the kind other.
    for (size_t i = 0; i < arrivals.size() && i < received.size(); ++i)
        arrivals[i].kind = received[i].kind;

    // True even when the host closed the connection; false only when connect() failed.
    return true;
}
