/*
 * Real-time clock for the protocols, each call forwarding to JUCE, to the device, or on Windows to
 * the multimedia timer.
 */
#include "protocol/ProtocolTiming.h"

#include "device/InterfaceBaseClass.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <mmsystem.h>
#endif

void ProtocolTiming::sleep (int milliseconds)
{
    juce::Thread::sleep (milliseconds);
}

bool ProtocolTiming::wait (const juce::Thread& thread, int milliseconds)
{
    return thread.wait (milliseconds);
}

bool ProtocolTiming::waitForData (InterfaceBaseClass& device, int milliseconds)
{
    return device.waitForData (milliseconds);
}

juce::uint32 ProtocolTiming::getMillisecondCounter()
{
   #if JUCE_WINDOWS
    return (juce::uint32) timeGetTime();
   #else
    return juce::Time::getMillisecondCounter();
   #endif
}

ProtocolTiming& ProtocolTiming::getRealTime()
{
    // A function-local static, built once on first use and shared by every protocol that is given
    // no other timing.
    static ProtocolTiming realTime;
    return realTime;
}
