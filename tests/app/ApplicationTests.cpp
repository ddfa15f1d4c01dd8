#include "app/Application.h"

#include <gtest/gtest.h>

// The archives, the installer and the Windows version resource are named after the project's
// version; they must say what the program says.
TEST (Application, SaysTheVersionThatItsReleaseIsNamedAfter)
{
    Application application;

    EXPECT_EQ (application.getApplicationVersion(), "1.0");
    EXPECT_EQ (application.getApplicationVersion(), JUCE_APPLICATION_VERSION_STRING);
}
