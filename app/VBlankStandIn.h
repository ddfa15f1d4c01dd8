#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Keeps the program's windows repainting on a display that gives no vertical blank.

    On Windows, JUCE holds every repaint back until the display's next vertical blank, which it
    learns of from DXGI. Where no blank ever comes (Wine implements no wait for one), the windows
    would keep their first picture: a progress bar that never moves, a status that never changes,
    a drop-down list that never shows which entry the pointer is over. While the watched window
    has seen no blank for a while, this pushes the held-back repaints of every window of the
    program out itself, at the rate a display would. Where blanks come, it does nothing.
*/
class VBlankStandIn  : private juce::Timer
{
public:
    /** Watches the blanks of the given window, which must outlive this object. */
    explicit VBlankStandIn (juce::Component& windowToWatch);

private:
    //==============================================================================
    /** How long without a blank, in milliseconds, before this repaints in its place. */
    static constexpr juce::uint32 blankPatienceMs = 100;

    bool areBlanksArriving() const noexcept;
    void timerCallback() override;

    juce::VBlankAttachment attachment;
    juce::uint32 lastBlankMs = 0;
    bool anyBlankSeen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBlankStandIn)
};
