#include "app/VBlankStandIn.h"

VBlankStandIn::VBlankStandIn (juce::Component& windowToWatch)
    : attachment (&windowToWatch, [this]
                  {
                      lastBlankMs = juce::Time::getMillisecondCounter();
                      anyBlankSeen = true;
                  })
{
    startTimerHz (60);
}

bool VBlankStandIn::areBlanksArriving() const noexcept
{
    return anyBlankSeen && juce::Time::getMillisecondCounter() - lastBlankMs <= blankPatienceMs;
}

void VBlankStandIn::timerCallback()
{
    if (areBlanksArriving())
        return;

    // A window may go while another one paints, so the count is read again each time round.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}
