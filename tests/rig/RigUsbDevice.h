#pragma once

#include "UsbMidiCodec.h"
#include "device/virtual/VirtualVarnet.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

struct usbredirparser;
struct usb_redir_bulk_packet_header;
struct usb_redir_control_packet_header;

//==============================================================================
/**
    The rig's Varnet on a USB cable: a class-compliant USB MIDI 1.0 device that a QEMU guest reaches
    through its usb-redir device, so that the guest kernel's own USB audio driver takes it for
    hardware.

    It connects to the unix socket of QEMU's usb-redir character device and plays the USB host side
    of the usbredir protocol: it announces the device, answers the guest's control requests with
    UsbMidiDescriptors, and takes and gives bulk transfers. Every MIDI message that arrives is
    handed to a VirtualVarnet, which rebuilds the image and answers status queries; its answers go
    back to the guest as event packets on the bulk IN endpoint.

    Like real hardware it can be slow: with a rate, each bulk OUT transfer completes only once its
    MIDI bytes would have crossed a wire of that many bytes per second after the bytes before them,
    so the guest's driver has to wait. A message counts as arrived when its last byte has crossed.

    run() returns when the device has been unplugged (on the cues in Settings, or by
    requestUnplug()) or when QEMU has gone.
*/
class RigUsbDevice  : private juce::MidiInputCallback
{
public:
    struct Settings
    {
        juce::String socketPath;
        VirtualVarnet::Behaviour behaviour = VirtualVarnet::Behaviour::varnet;
        double bytesPerSecond = 0.0;        /**< MIDI bytes per second; 0 takes everything at once */
        juce::File logFile;                 /**< the virtual device's log of every message */
        juce::MemoryBlock expectedImage = VirtualVarnet::getBuiltInImage();    /**< the only image it accepts */
        juce::int64 unplugAfterBytes = -1;  /**< unplug once this many MIDI bytes have arrived */
        juce::File unplugFile;              /**< unplug once this file exists */
    };

    /** What the device saw of one message, times in milliseconds since it was plugged in. */
    struct Arrival
    {
        double firstByteMs;
        double lastByteMs;
        int size;
        VirtualVarnet::MessageKind kind;
    };

    explicit RigUsbDevice (const Settings& settings);
    ~RigUsbDevice() override;

    /** Connects to QEMU (waiting up to connectTimeoutMs for its socket), plugs the device in and
        serves it until it is unplugged or QEMU closes the connection. False when it never connected. */
    bool run (int connectTimeoutMs);

    /** Asks run() to unplug the device and return; safe from any thread or a signal handler. */
    void requestUnplug() noexcept           { unplugRequested = true; }

    //==============================================================================
    VirtualVarnet& getVarnet() noexcept     { return varnet; }

    /** Every message received, in order. */
    const std::vector<Arrival>& getArrivals() const noexcept    { return arrivals; }

    /** MIDI bytes received in completed transfers. */
    juce::int64 getNumMidiBytes() const noexcept                { return numMidiBytes; }

    /** MIDI bytes in transfers that the guest cancelled before the device had taken them. */
    juce::int64 getNumCancelledBytes() const noexcept           { return numCancelledBytes; }

    int getNumStrayBytes() const noexcept                       { return decoder.getNumStrayBytes(); }

    /** Why run() returned: "unplugged", "bytes" (after unplugAfterBytes), "file" (the unplug file),
        "host closed" or "not connected". */
    juce::String getEndReason() const                           { return endReason; }

    //==============================================================================
    // The parser's callbacks, public only for the C functions that forward to them.
    void hostSaidHello();
    void controlPacket (juce::uint64 id, usb_redir_control_packet_header& header, const juce::uint8* data, int dataLength);
    void bulkPacket (juce::uint64 id, usb_redir_bulk_packet_header& header, const juce::uint8* data, int dataLength);
    void cancelPacket (juce::uint64 id);
    void setConfiguration (juce::uint64 id, int configuration);
    void setAltSetting (juce::uint64 id, int interface, int alt);
    void getAltSetting (juce::uint64 id, int interface);
    void getConfiguration (juce::uint64 id);
    void disconnectAcknowledged() noexcept                      { disconnectAcked = true; }
    int readSocket (juce::uint8* data, int count);
    void freePacketData (juce::uint8* data);
    int writeSocket (const juce::uint8* data, int count);

private:
    struct OutTransfer
    {
        juce::uint64 id;
        juce::uint8 endpoint;
        juce::uint32 length;
        UsbMidiCodec::Bytes midiBytes;
        double firstByteMs;
        double completeMs;
    };

    struct InRequest
    {
        juce::uint64 id;
        juce::uint8 endpoint;
        juce::uint32 length;
    };

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

    bool connect (int timeoutMs);
    void sendInterfaceAndEndpointInfo();
    void completeDueTransfers();
    void takeBytes (const OutTransfer& transfer);
    void serveInRequests();
    void replyBulk (juce::uint64 id, juce::uint8 endpoint, int status, juce::uint32 length, const juce::uint8* data);
    juce::String unplugCue() const;
    void unplug();
    double nowMs() const;

    const Settings settings;
    VirtualVarnet varnet;
    UsbMidiCodec decoder;

    int socketFd = -1;
    int wakeFds[2] = { -1, -1 };
    usbredirparser* parser = nullptr;
    double pluggedAt = 0.0;
    bool hostGone = false;
    bool disconnectAcked = false;
    std::atomic<bool> unplugRequested { false };
    juce::String endReason;

    std::deque<OutTransfer> outTransfers;
    double wireFreeAtMs = 0.0;
    std::deque<InRequest> inRequests;
    std::deque<juce::uint8> inPackets;

    std::mutex answersLock;
    UsbMidiCodec::Bytes answers;

    std::vector<Arrival> arrivals;
    double messageFirstByteMs = 0.0;
    juce::int64 numMidiBytes = 0, numCancelledBytes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RigUsbDevice)
};
