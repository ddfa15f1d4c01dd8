#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    What lets a send on the calling thread give up before its device has taken it.

    A port that waits for its device asks shouldGiveUp() while it waits. Unless the caller says
    otherwise, a send gives up once the calling juce::Thread has been asked to stop. A caller for
    which that flag must not cut a send short (the Varnet procedure once the device is burning,
    where a missing byte could leave the device half updated) names its own condition for as long
    as a Scope lives on its thread. A device that has gone or stalled ends a send whatever the
    condition says.
*/
class SendAbort
{
public:
    /** True when a send on the calling thread should give up now. */
    static bool shouldGiveUp();

    //==============================================================================
    /** While it lives, sends on the thread that created it give up only when the condition says
        so; the condition is asked on that thread. Scopes nest; the innermost one counts. */
    class Scope
    {
    public:
        explicit Scope (std::function<bool()> condition);
        ~Scope();

    private:
        friend class SendAbort;

        const std::function<bool()> condition;
        Scope* const outer;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };
};
