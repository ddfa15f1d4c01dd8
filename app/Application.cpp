/*
 * Starts and stops the program: initialise builds the main window first and then the repaint
 * watcher that holds a reference to it, and shutdown releases them in the opposite order.
 */
#include "app/Application.h"

Application::Application() = default;

Application::~Application() = default;

void Application::initialise (const juce::String& commandLine)
{
    mainWindow = std::make_unique<MainWindow> (commandLine);
    mainWindow->centreWithSize (650, 400);
    mainWindow->setVisible (true);
    mainWindow->setResizeLimits (650, 400, 650, 400);
    // Created after the window is shown, because it watches that window's vertical blanks.
    vBlankStandIn = std::make_unique<VBlankStandIn> (*mainWindow);
}

void Application::shutdown()
{
    // Released before the window, which it must never outlive.
    vBlankStandIn = nullptr;
    mainWindow = nullptr;
}

const juce::String Application::getApplicationName()
{
    return "Talvion by Korvan";
}

const juce::String Application::getApplicationVersion()
{
    return "1.0";
}

bool Application::moreThanOneInstanceAllowed()
{
    return false;
}

void Application::anotherInstanceStarted (const juce::String&)
{
}
