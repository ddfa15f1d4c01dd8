// Figures for one update of the built-in image: the protocol's own CPU cost per data message,
// the number of synchronous progress notifications, the CPU the protocol thread uses while it
// waits for the device's status, how soon it sees a status reply that arrives while it waits,
// and how close a whole update through the virtual Varnet on a 100,000 bytes/s wire comes to the
// wire's limit, straight into the device and through the guarded port that Talvion uses, once or
// as many times as "--runs N" asks, with the ratio of every run. Prints a table; asserts nothing.

#include "app/BuiltInFirmwareDescriptor.h"
#include "device/MidiInterfaceClass.h"
#include "device/virtual/VirtualVarnetPortSource.h"
#include "protocol/VarnetProtocolClass.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
    double threadCpuMilliseconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
    }

    const std::vector<juce::uint8> statusReply { 0xf0, 0x00, 0x6b, 0x2d, 0x7f, 0x55, 0x51, 0x05, 0x00, 0x00, 0x03, 0xf7 };

    //==============================================================================
    // A device that costs nothing: it takes every message at once, notes the protocol thread's CPU
    // time at the start and the end of the upload, and answers each status query.
    class NullDevice  : public InterfaceBaseClass
    {
    public:
        int readData (juce::uint8* destination, unsigned int maxBytes) override
        {
            unsigned int count = 0;

            for (; count < maxBytes && replyPosition < (int) statusReply.size(); ++count)
                destination[count] = statusReply[(size_t) replyPosition++];

            return (int) count;
        }

        // Its reply is queued by sendData() on the protocol thread itself, so nothing can arrive
        // while that thread waits.
        bool waitForData (int timeoutMs) override
        {
            if (replyPosition < (int) statusReply.size())
                return true;

            juce::Thread::sleep (timeoutMs);
            return false;
        }

        bool waitUntilSent() override                       { return true; }

        int sendData (const juce::uint8* message, int numBytes) override
        {
            const auto code = numBytes > 7 ? message[7] : 0xff;

            if (code == 0x03)
                ++dataMessages;
            else if (code == 0x00)
                uploadStartCpu = threadCpuMilliseconds();
            else if (code == 0x04)
            {
                uploadEndCpu = threadCpuMilliseconds();
                uploadEnded = true;
            }
            else if (code == 0x05)
                replyPosition = 0;

            return 0;
        }

        bool isConnected() override                         { return true; }
        int getPreferredHeight() override                   { return 0; }
        void resized() override                             {}

        std::atomic<bool> uploadEnded { false };
        std::atomic<int> replyPosition { (int) statusReply.size() };
        std::atomic<int> dataMessages { 0 };
        std::atomic<double> uploadStartCpu { 0 }, uploadEndCpu { 0 };
    };

    // Counts the notifications that arrive synchronously from the protocol thread.
    class NotificationCounter  : public juce::ChangeListener
    {
    public:
        explicit NotificationCounter (NullDevice& deviceToWatch)  : device (deviceToWatch) {}

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                return;

            ++total;

            if (! device.uploadEnded)
                ++duringUpload;
        }

        NullDevice& device;
        std::atomic<int> total { 0 }, duringUpload { 0 };
    };

    // No pauses at all: the protocol's own cost.
    class NoPauses  : public ProtocolTiming
    {
    public:
        void sleep (int) override                                       {}
        bool wait (const juce::Thread&, int) override                   { return false; }
        bool waitForData (InterfaceBaseClass& device, int) override     { return device.waitForData (0); }
    };

    // Skips the burn phase's sleeps but keeps the status query's wait and time-out real.
    class RealStatusWait  : public ProtocolTiming
    {
    public:
        void sleep (int) override                               {}
    };

    // Notes the thread's CPU time when the run has returned.
    class MeasuredVarnet  : public VarnetProtocolClass
    {
    public:
        using VarnetProtocolClass::VarnetProtocolClass;

        void run() override
        {
            VarnetProtocolClass::run();
            endCpu = threadCpuMilliseconds();
            endTime = juce::Time::getMillisecondCounterHiRes();
        }

        std::atomic<double> endCpu { 0 }, endTime { 0 };
    };

    struct Run
    {
        std::unique_ptr<NullDevice> device;
        std::unique_ptr<NotificationCounter> counter;
        std::unique_ptr<MeasuredVarnet> protocol;
    };

    void update (Run& run, ProtocolTiming& timing, FirmwareDescriptor& firmware)
    {
        run.device = std::make_unique<NullDevice>();
        run.counter = std::make_unique<NotificationCounter> (*run.device);
        run.protocol = std::make_unique<MeasuredVarnet> (run.device.get(), &firmware, timing);
        run.protocol->addChangeListener (run.counter.get());
        run.protocol->startUpdate();

        while (run.protocol->isThreadRunning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        run.protocol->removeChangeListener (run.counter.get());
    }

    // The real interface, noting the bytes it sends, the protocol thread's CPU time and the moments
    // that the figures need.
    class MeasuringMidiInterface  : public MidiInterfaceClass
    {
    public:
        using MidiInterfaceClass::MidiInterfaceClass;

        int sendData (const juce::uint8* message, int numBytes) override
        {
            const auto code = numBytes > 7 ? message[7] : 0xff;
            bytesSent += numBytes;

            // The confirmation goes out as soon as the reply has been recognised.
            if (code == 0x06)
            {
                confirmTime = juce::Time::getMillisecondCounterHiRes();
                confirmCpu = threadCpuMilliseconds();
            }
            else if (code == 0x05 && queries++ == 0)
            {
                firstQueryCpu = threadCpuMilliseconds();
                firstQueryTime = juce::Time::getMillisecondCounterHiRes();
            }

            const auto result = MidiInterfaceClass::sendData (message, numBytes);

            if (code == 0x04)
                uploadEndTime = juce::Time::getMillisecondCounterHiRes();

            return result;
        }

        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            lastArrivalTime = juce::Time::getMillisecondCounterHiRes();
            MidiInterfaceClass::handleIncomingMidiMessage (source, message);
        }

        std::atomic<juce::int64> bytesSent { 0 };
        std::atomic<int> queries { 0 };
        std::atomic<double> uploadEndTime { 0 }, firstQueryTime { 0 }, firstQueryCpu { 0 }, confirmTime { 0 }, confirmCpu { 0 },
                            lastArrivalTime { 0 };
    };

    void chooseLastDevices (MidiInterfaceClass& midi)
    {
        for (auto* child : midi.getChildren())
            if (auto* selector = dynamic_cast<juce::ComboBox*> (child))
                selector->setSelectedId (selector->getNumItems() - 1, juce::sendNotificationSync);
    }

    template <typename Condition>
    void runMessageLoopWhile (Condition condition)
    {
        while (condition())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    struct StatusFigures
    {
        double cpuMs, wallMs;
        juce::String text;
    };

    // The status query through the real interface into the virtual Varnet, burn phase skipped:
    // the protocol thread's CPU time from the first query to the end of the run.
    StatusFigures measureStatusWait (FirmwareDescriptor& firmware, VirtualVarnet::Behaviour behaviour)
    {
        VirtualVarnet device (behaviour);
        VirtualVarnetPortSource ports (device);
        MeasuringMidiInterface midi (true, true, ports);
        chooseLastDevices (midi);

        RealStatusWait timing;
        MeasuredVarnet protocol (&midi, &firmware, timing);
        protocol.startUpdate();
        runMessageLoopWhile ([&] { return protocol.isThreadRunning(); });

        return { protocol.endCpu - midi.firstQueryCpu, protocol.endTime - midi.firstQueryTime, protocol.getMessage() };
    }

    // The status query's real wait, and a sign when it is over and the reply window has opened.
    class ReplyWindowTiming  : public RealStatusWait
    {
    public:
        bool wait (const juce::Thread& thread, int milliseconds) override
        {
            const auto woken = RealStatusWait::wait (thread, milliseconds);
            replyWindowOpened.signal();
            return woken;
        }

        juce::WaitableEvent replyWindowOpened;
    };

    // A silent device whose status reply is sent by hand some time into the first reply window:
    // the milliseconds from its arrival at the interface to the confirmation that follows its
    // recognition.
    double measureReplyRecognition (FirmwareDescriptor& firmware, int replyIntoWindowMs)
    {
        VirtualVarnet device (VirtualVarnet::Behaviour::silent);
        VirtualVarnetPortSource ports (device);
        MeasuringMidiInterface midi (true, true, ports);
        chooseLastDevices (midi);

        ReplyWindowTiming timing;
        VarnetProtocolClass protocol (&midi, &firmware, timing);
        protocol.startUpdate();

        std::thread answer ([&]
        {
            timing.replyWindowOpened.wait();
            std::this_thread::sleep_for (std::chrono::milliseconds (replyIntoWindowMs));
            device.sendToHost (juce::MidiMessage (statusReply.data(), (int) statusReply.size()));
        });

        runMessageLoopWhile ([&] { return protocol.isThreadRunning(); });

        // A run that never reached its status query must not leave the answer waiting.
        timing.replyWindowOpened.signal();
        answer.join();

        if (protocol.getMessage() != "Update completed")
            return -1.0;

        return midi.confirmTime - midi.lastArrivalTime;
    }

    struct WireFigures
    {
        double totalMs, uploadMs, wireMs;
        juce::String text;
    };

    // A whole update in real time through MidiInterfaceClass into the virtual Varnet: straight
    // into the device's port, or as Talvion offers it, the port inside its guard.
    WireFigures updateThroughVirtualDevice (FirmwareDescriptor& firmware, double bytesPerSecond, bool guarded)
    {
        std::unique_ptr<VirtualVarnet> device;
        std::unique_ptr<VirtualVarnetPortSource> ports;
        std::unique_ptr<MeasuringMidiInterface> midi;

        if (guarded)
        {
            ::setenv ("TALVION_VIRTUAL_DEVICE", "varnet", 1);
            ::setenv ("TALVION_VIRTUAL_DEVICE_RATE", juce::String (bytesPerSecond).toRawUTF8(), 1);
            midi = std::make_unique<MeasuringMidiInterface> (true, true);
            ::unsetenv ("TALVION_VIRTUAL_DEVICE");
            ::unsetenv ("TALVION_VIRTUAL_DEVICE_RATE");
        }
        else
        {
            device = std::make_unique<VirtualVarnet> (VirtualVarnet::Behaviour::varnet, bytesPerSecond);
            ports = std::make_unique<VirtualVarnetPortSource> (*device);
            midi = std::make_unique<MeasuringMidiInterface> (true, true, *ports);
        }

        chooseLastDevices (*midi);

        VarnetProtocolClass protocol (midi.get(), &firmware);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        protocol.startUpdate();
        runMessageLoopWhile ([&] { return protocol.isThreadRunning(); });

        const auto total = juce::Time::getMillisecondCounterHiRes() - start;
        return { total, midi->uploadEndTime - start, (double) midi->bytesSent.load() * 1000.0 / bytesPerSecond, protocol.getMessage() };
    }

    void row (const char* figure, const juce::String& value, const char* goal)
    {
        std::printf ("| %-58s | %14s | %-8s |\n", figure, value.toRawUTF8(), goal);
    }
}

int main (int argc, char** argv)
{
    // "--runs N" repeats the whole updates through the virtual Varnet N times.
    const auto numRuns = argc == 3 && juce::String (argv[1]) == "--runs" ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 1;
    const juce::ScopedJuceInitialiser_GUI juce;
    BuiltInFirmwareDescriptor firmware;

    NoPauses noPauses;
    Run free;
    update (free, noPauses, firmware);

    const auto answered = measureStatusWait (firmware, VirtualVarnet::Behaviour::varnet);
    const auto silent = measureStatusWait (firmware, VirtualVarnet::Behaviour::silent);

    // The reply comes 100 ms into the first reply window, which opens 500 ms after the query.
    std::vector<double> recognition;

    for (int i = 0; i < 10; ++i)
        recognition.push_back (measureReplyRecognition (firmware, 100));

    std::sort (recognition.begin(), recognition.end());

    const auto& d = *free.device;
    const auto uploadCpu = d.uploadEndCpu - d.uploadStartCpu;

    std::printf ("Update of the built-in image (%d bytes, %d data messages)\n\n",
                 firmware.getSize(), d.dataMessages.load());
    std::printf ("| %-58s | %14s | %-8s |\n", "Figure", "Value", "Goal");
    std::printf ("|%s|%s|%s|\n", juce::String::repeatedString ("-", 60).toRawUTF8(),
                 juce::String::repeatedString ("-", 16).toRawUTF8(), juce::String::repeatedString ("-", 10).toRawUTF8());
    row ("protocol CPU per data message, device costs nothing (us)", juce::String (uploadCpu * 1000.0 / d.dataMessages, 3), "");
    row ("protocol CPU for the whole upload (ms)", juce::String (uploadCpu, 1), "");
    row ("synchronous progress notifications during the upload", juce::String (free.counter->duringUpload.load()), "<= 95");
    row ("synchronous progress notifications in the whole run", juce::String (free.counter->total.load()), "<= 101");
    row ("status wait CPU, device answers at once (ms, 1 query)", juce::String (answered.cpuMs, 2), "");
    row ("status wait CPU, silent device (ms, 10 queries)", juce::String (silent.cpuMs, 1), "<= 50");
    row ("status wait, silent device: wall time (ms)", juce::String (juce::roundToInt (silent.wallMs)), "");
    row ("status wait, silent device: CPU share of one core", juce::String (100.0 * silent.cpuMs / silent.wallMs, 2) + " %", "");
    row ("reply arrival to recognition, median of 10 (ms)", juce::String (recognition[recognition.size() / 2], 3), "< 2");
    row ("reply arrival to recognition, slowest of 10 (ms)", juce::String (recognition.back(), 3), "< 2");
    // The procedure's own pauses: 100 ms between the sections, 12 x 800 ms of burning and one
    // 500 ms wait before the device's answer is read.
    constexpr double fixedPausesMs = 100.0 + 12 * 800.0 + 500.0;
    std::vector<double> ratios[2];

    for (int run = 1; run <= numRuns; ++run)
    {
        for (const auto guarded : { false, true })
        {
            const auto wire = updateThroughVirtualDevice (firmware, 100000.0, guarded);
            const auto ratio = wire.totalMs / (wire.wireMs + fixedPausesMs);
            ratios[guarded ? 1 : 0].push_back (ratio);

            std::printf ("| %-58s | %14s | %-8s |\n", (juce::String ("run ") + juce::String (run) + (guarded ? ", through the guarded port, as Talvion sends:"
                                                                                                               : ", straight into the virtual Varnet's port:")).toRawUTF8(), "", "");
            row ("  whole update at 100,000 bytes/s (ms)", juce::String (juce::roundToInt (wire.totalMs)), "");
            row ("  of which the upload, to UploadEnd (ms)", juce::String (juce::roundToInt (wire.uploadMs)), "");
            row ("  pure wire time of all bytes sent (ms)", juce::String (juce::roundToInt (wire.wireMs)), "");
            row ("  fixed pauses of the procedure (ms)", juce::String (juce::roundToInt (fixedPausesMs)), "");
            row ("  total / (wire time + fixed pauses)", juce::String (ratio, 4), "<= 1.01");

            if (wire.text != "Update completed")
                std::printf ("  (the run ended in \"%s\")\n", wire.text.toRawUTF8());
        }
    }

    std::printf ("\nWhole update / (wire time + fixed pauses), run by run:\n");

    for (const auto guarded : { false, true })
    {
        juce::String line (guarded ? "  through the guarded port (as Talvion sends):" : "  straight into the port:                     ");

        for (const auto ratio : ratios[guarded ? 1 : 0])
            line << " " << juce::String (ratio, 4);

        std::printf ("%s\n", line.toRawUTF8());
    }

    std::printf ("\nfinal texts: \"%s\" / \"%s\"\n", answered.text.toRawUTF8(), silent.text.toRawUTF8());
    return 0;
}
