/*
 * Implements ProtocolTiming over a WireLog's virtual clock, so protocol pauses are recorded and
 * take no real time.
 */
#include "VirtualTiming.h"

#include "device/InterfaceBaseClass.h"

VirtualTiming::VirtualTiming (WireLog& logToWrite)
    : log (logToWrite)
{
}

void VirtualTiming::sleep (int milliseconds)
{
    pause (WireLog::Kind::sleep, milliseconds);
}

bool VirtualTiming::wait (const juce::Thread&, int milliseconds)
{
    pause (WireLog::Kind::wait, milliseconds);
    return false;
}

bool VirtualTiming::waitForData (InterfaceBaseClass& device, int milliseconds)
{
    // Checks without waiting, then moves the clock on by the whole time-out and checks once more.
    if (device.waitForData (0))
        return true;

    log.advance ((juce::uint32) milliseconds);
    return device.waitForData (0);
}

juce::uint32 VirtualTiming::getMillisecondCounter()
{
    // Returns the time before this reading moves the clock on by one.
    const auto time = log.now();
    log.advance (1);
    return time;
}

void VirtualTiming::pause (WireLog::Kind kind, int milliseconds)
{
    // The event is logged before onPause runs, so a test that holds the protocol can already see
    // it.
    if (watched != nullptr)
        log.add (kind, {}, milliseconds, watched->getMessage(), watched->getProgress());
    else
        log.add (kind, {}, milliseconds, {}, 0.0);

    if (onPause != nullptr)
        onPause (kind, milliseconds);

    log.advance ((juce::uint32) milliseconds);
}
