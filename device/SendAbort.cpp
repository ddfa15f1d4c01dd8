/*
 * Keeps a per-thread stack of Scopes linked through outer; shouldGiveUp asks the innermost scope's
 * condition, or without one the calling juce::Thread's exit flag.
 */
#include "device/SendAbort.h"

namespace
{
    thread_local SendAbort::Scope* innermostScope = nullptr;
}

bool SendAbort::shouldGiveUp()
{
    if (innermostScope != nullptr)
        return innermostScope->condition();

    return juce::Thread::currentThreadShouldExit();
}

SendAbort::Scope::Scope (std::function<bool()> conditionToUse)
    : condition (std::move (conditionToUse)),
      outer (innermostScope)
{
    innermostScope = this;
}

SendAbort::Scope::~Scope()
{
    jassert (innermostScope == this);
    innermostScope = outer;
}
