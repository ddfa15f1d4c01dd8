#pragma once

#include "device/GuardedMidiOutputPort.h"
#include "device/GuardedMidiPortSource.h"
#include "device/MidiPortSource.h"

#include <array>
#include <atomic>
#include <memory>

namespace talvion::test
{
    //==============================================================================
    /** An output that counts its calls, answers as its record says and hangs in a call, as a
        stuck driver does, until the test lets go of it. */
    class TestOutputPort  : public MidiOutputPort
    {
    public:
        /** What a test sees of the port. It outlives the port, which may be deleted on a thread
            of the test's or of a guard's. */
        struct Record
        {
            /** Calls from this one on, counted from 0, wait for release before they answer. */
            std::atomic<int> firstHangingCall { 1 << 30 };
            juce::WaitableEvent release { true };

            /** What every call answers. */
            std::atomic<bool> answer { true };

            std::atomic<int> numCalls { 0 };
            std::atomic<bool> hanging { false };
            juce::WaitableEvent deleted { true };

            /** Makes deleting the port wait for release too, as a driver that hangs in close. */
            std::atomic<bool> closeHangs { false };

            /** Whether the port was deleted on the message thread; read once deleted is set. */
            std::atomic<bool> closedOnMessageThread { false };
        };

        explicit TestOutputPort (std::shared_ptr<Record> recordToKeep)
            : record (std::move (recordToKeep))
        {
        }

        ~TestOutputPort() override
        {
            if (record->closeHangs)
                record->release.wait();

            record->closedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            record->deleted.signal();
        }

        bool sendMessageNow (const juce::MidiMessage&) override        { return call(); }
        bool waitUntilSent() override                                   { return call(); }

    private:
        bool call()
        {
            if (record->numCalls++ >= record->firstHangingCall)
            {
                record->hanging = true;
                record->release.wait();
                record->hanging = false;
            }

            return record->answer;
        }

        std::shared_ptr<Record> record;
    };

    /** Two outputs, "A" and "B", that are TestOutputPorts; no inputs. Every port of a device
        shares its record, as the ports of one device share its driver. */
    class TestOutputPortSource  : public MidiPortSource
    {
    public:
        juce::StringArray getOutputNames() override                     { return { "A", "B" }; }
        juce::StringArray getInputNames() override                      { return {}; }

        std::unique_ptr<MidiOutputPort> openOutput (int index) override
        {
            return std::make_unique<TestOutputPort> (records[(size_t) index]);
        }

        std::unique_ptr<MidiInputPort> openInput (int, juce::MidiInputCallback&) override   { return {}; }

        std::array<std::shared_ptr<TestOutputPort::Record>, 2> records { std::make_shared<TestOutputPort::Record>(),
                                                                         std::make_shared<TestOutputPort::Record>() };
    };

    /** The two test outputs as the interface meets them: bare, or through a GuardedMidiPortSource. */
    struct TestOutputPorts
    {
        explicit TestOutputPorts (bool guardThePorts)
        {
            auto bare = std::make_unique<TestOutputPortSource>();
            records = bare->records;

            if (guardThePorts)
                source = std::make_unique<GuardedMidiPortSource> (std::move (bare));
            else
                source = std::move (bare);
        }

        std::unique_ptr<MidiPortSource> source;
        std::array<std::shared_ptr<TestOutputPort::Record>, 2> records;
    };
}
