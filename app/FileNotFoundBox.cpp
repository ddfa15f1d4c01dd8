/*
 * Shows the missing-file notice without an icon and says the built-in firmware is used instead.
 */
#include "app/FileNotFoundBox.h"

#include "app/MessageBoxes.h"

void showFileNotFoundBox()
{
    showMessageBox (juce::MessageBoxIconType::NoIcon,
                    "File not found",
                    "A firmware file was specified, but it could not be found.\n The application will use the build-in firmware version.");
}
