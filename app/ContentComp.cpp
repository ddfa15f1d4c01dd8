/*
 * Builds the main window's controls and ties the update protocol to them. The constructor creates
 * the device interface and the built-in descriptor and wraps them in the Varnet protocol; it may
 * then swap the descriptor and protocol for a file and the generic upload before any listener is
 * attached. Clicks start an update or toggle help. Broadcasts from the device interface and the
 * protocol drive the update button, the selectors and the progress label. The destructor stops the
 * protocol before it deletes anything the protocol uses.
 */
#include "app/ContentComp.h"

#include "app/BuiltInFirmwareDescriptor.h"
#include "app/FileFirmwareDescriptor.h"
#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "device/MidiInterfaceClass.h"
#include "help/VarnetMidiHelpWindowClass.h"
#include "protocol/BasicSysexProtocolClass.h"
#include "protocol/VarnetProtocolClass.h"

ContentComp::ContentComp (MainWindow* ownerWindow, const juce::String& commandLine, ProtocolTiming& timing)
    : ContentComp (ownerWindow, std::make_unique<BuiltInFirmwareDescriptor>(), commandLine, timing)
{
}

ContentComp::ContentComp (MainWindow* ownerWindow, std::unique_ptr<FirmwareDescriptor> builtInFirmware,
                          const juce::String& commandLine, ProtocolTiming& timing)
    : owner (ownerWindow)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    helpWindow = std::make_unique<VarnetMidiHelpWindowClass>();
    // Added as a child below, so deleteAllChildren in the destructor frees it.
    deviceInterface = new MidiInterfaceClass (true, true);

    jassert (builtInFirmware != nullptr);
    // From here the raw pointer owns the descriptor; loadFirmwareFile or the destructor deletes
    // it.
    firmware = builtInFirmware.release();
    firmware->setName ("Varnet");

    protocol = std::make_unique<VarnetProtocolClass> (deviceInterface, firmware, timing);

    // Must run before addChangeListener below: a replaced protocol would otherwise lose its
    // listener.
    const auto fileLoaded = loadFirmwareFile (commandLine, timing);

    addAndMakeVisible (deviceInterface);
    protocol->addChangeListener (this);
    deviceInterface->addChangeListener (this);

    juce::String info ("This software updater will update your " + firmware->getName());

    if (fileLoaded)
    {
        info << " firmware from the loaded sysex file";
    }
    else
    {
        // Shown with two decimals, so a version of 3.5 reads "3.50"; a build of 0 adds no " - R"
        // part.
        info << " firmware to version " << juce::String (firmware->getVersion(), 2);

        if (firmware->getBuild() != 0)
            info << " - R" << firmware->getBuild();
    }

    infoLabel = new juce::Label ({}, info);
    addAndMakeVisible (infoLabel);

    // The test is strictly greater, so a built-in 3.00 shows no warning, and neither does a loaded
    // file, whose version is 0.
    if (firmware->getVersion() > 3.0)
    {
        warningLabel = new juce::Label ({}, "This software updater is only able to update Varnet firmware from version 3.00 and above. "
                                            "If you have an older version of the Varnet firmware, please update to 3.00 prior to using this software updater!");
        warningLabel->setColour (juce::Label::textColourId, juce::Colour (0xffff6347));
        warningLabel->setColour (juce::Label::backgroundColourId, juce::Colours::white);
        warningLabel->setColour (juce::Label::outlineColourId, juce::Colour (0xff808080).withAlpha (0.7f));
        warningLabel->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
        warningLabel->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
        warningLabel->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x401111ee));
        addAndMakeVisible (warningLabel);
    }

    step1Label = new juce::Label ({}, "STEP1");
    usbNoteLabel = new juce::Label ({}, "In Windows XP, the Varnet input/output-device is called \"USB Audio Device\"");
    step2Label = new juce::Label ({}, "STEP2");
    addAndMakeVisible (step1Label);
    addAndMakeVisible (usbNoteLabel);
    addAndMakeVisible (step2Label);

    updateButton = new juce::TextButton ("update", "click here to update the product");
    addAndMakeVisible (updateButton);
    updateButton->addListener (this);
    updateButton->setConnectedEdges (juce::Button::ConnectedOnLeft);
    // The connection state is read once here; later changes arrive through deviceInterfaceChanged.
    showReadiness (deviceInterface->isConnected());

    progressValue = 0.0;
    // The bar keeps a reference to progressValue and reads it whenever it repaints, so the bar
    // moves without any call here.
    progressBar = new juce::ProgressBar (progressValue);
    addAndMakeVisible (progressBar);

    progressLabel = new juce::Label ({}, "Update progress:");
    // Passing false puts the label above the bar, in the 20-pixel gap that resized leaves under
    // step2Label.
    progressLabel->attachToComponent (progressBar, false);

    helpButton = new juce::TextButton ("Help", "click here to get help");
    addAndMakeVisible (helpButton);
    helpButton->addListener (this);
}

ContentComp::~ContentComp()
{
    // The protocol thread uses the device interface and the descriptor until it has stopped.
    protocol = nullptr;
    // Frees every child created with new, the device interface among them, so its pointer is only
    // cleared afterwards.
    deleteAllChildren();
    deviceInterface = nullptr;
    // Deleted only now, once the protocol that pointed at it is gone.
    delete firmware;
    firmware = nullptr;
    helpWindow = nullptr;

    // The tooltip window and anything else still alive must not draw with a destroyed look.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

bool ContentComp::loadFirmwareFile (const juce::String& commandLine, ProtocolTiming& timing)
{
    // Null for an empty command line or a file that gave no data; the built-in descriptor and the
    // Varnet protocol then stay.
    auto fileFirmware = FileFirmwareDescriptor::createFromCommandLine (commandLine);

    if (fileFirmware == nullptr)
        return false;

    // A file is sent as it stands, by the generic upload; the Varnet procedure that held the old
    // descriptor goes first (its thread never ran).
    protocol = nullptr;
    // The old descriptor goes only after the protocol that held it.
    delete firmware;
    firmware = fileFirmware.release();
    protocol = std::make_unique<BasicSysexProtocolClass> (deviceInterface, firmware, timing);
    return true;
}

void ContentComp::resized()
{
    const auto w = getWidth();

    // Rows stack downward, each placed from the bottom of the row above, so changing one height
    // shifts all the rows below it.
    infoLabel->setBounds (10, 15, w - 20, 50);
    helpButton->setBounds (w - 104, 2, 94, 30);
    step1Label->setBounds (10, infoLabel->getBottom() + 5, w - 20, 30);
    deviceInterface->setBounds (10, step1Label->getBottom() + 5, w - 20, deviceInterface->getPreferredHeight());

    const auto deviceAreaBottom = deviceInterface->getBottom();

    // The warning label exists only when the constructor created it.
    if (warningLabel != nullptr)
    {
        warningLabel->setBounds (10, deviceAreaBottom + 10, w - 20, 50);
        step2Label->setBounds (10, warningLabel->getBottom() + 5, w - 20, 30);
    }
    else
    {
        step2Label->setBounds (10, deviceAreaBottom + 10, w - 20, 30);
    }

    updateButton->setBounds (w - 104, step2Label->getBottom() + 20, 94, 30);
    // Shares a row with the update button: at a width of 650 the bar covers 10 to 546 and the
    // button 546 to 640.
    progressBar->setBounds (10, step2Label->getBottom() + 20, w - 114, 30);

    helpWindow->centreWithSize (550, 400);
}

void ContentComp::buttonClicked (juce::Button* button)
{
    if (button == updateButton)
    {
        if (deviceInterface->isConnected())
        {
            // Reset here so the bar starts from empty before the protocol thread reports anything.
            progressValue = 0.0;
            protocol->startUpdate();
            // Held disabled until progressChanged sees exactly 1.0.
            updateButton->setEnabled (false);
        }
        else
        {
            showMessageBox (juce::MessageBoxIconType::WarningIcon, {}, "Please select an output device:");
        }
    }
    else if (button == helpButton)
    {
        // The same button shows and hides the window; it is centred again each time.
        helpWindow->setVisible (! helpWindow->isVisible());
        helpWindow->centreWithSize (550, 400);
    }
}

void ContentComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == deviceInterface)
        deviceInterfaceChanged();
    else if (source == protocol.get())
        progressChanged();

    // Repainted after a broadcast from either source.
    repaint();
}

void ContentComp::deviceInterfaceChanged()
{
    // An update is running only while progress lies strictly between 0 and 1; outside that range
    // the selectors are always enabled.
    const auto updating = progressValue != 0.0 && progressValue != 1.0;
    deviceInterface->setEnabled (! (updating && deviceInterface->isEnabled()));
    // The button's colour and enabled state follow the connection.
    showReadiness (deviceInterface->isConnected());
}

// Runs on the protocol thread for a value change (under the message-manager lock) and on the
// message thread for a text change.
void ContentComp::progressChanged()
{
    // The tests below compare exactly, so a value in between only moves the bar and changes the
    // label.
    progressValue = protocol->getProgress();

    if (progressValue == 1.0)
    {
        updateButton->setEnabled (true);
        deviceInterface->setEnabled (true);
    }
    else if (progressValue == 0.0)
    {
        // At 0 an update is starting or has failed. New firmware already shows 1.0 during its
        // last burn pass, which enabled the button, so a failure in the status query that
        // follows must take it back: it returns only through a selector change, and the
        // selectors must therefore be usable.
        updateButton->setEnabled (false);
        deviceInterface->setEnabled (true);
    }

    // dontSendNotification, so setting the text triggers no further callbacks.
    progressLabel->setText ("Update progress: " + protocol->getMessage(), juce::dontSendNotification);
}

void ContentComp::showReadiness (bool ready)
{
    // The same colour is used for both button states, so the button looks the same whether or not
    // it is toggled.
    const auto colour = ready ? readyColour() : notReadyColour();
    updateButton->setEnabled (ready);
    updateButton->setColour (juce::TextButton::buttonColourId, colour);
    updateButton->setColour (juce::TextButton::buttonOnColourId, colour);
}

void ContentComp::stopUpdate (int timeoutMs)
{
    // Without a protocol there is nothing to stop. The wait's result is ignored, so the caller
    // cannot tell whether the thread has ended.
    if (protocol != nullptr)
    {
        protocol->signalThreadShouldExit();
        protocol->waitForThreadToExit (timeoutMs);
    }
}
