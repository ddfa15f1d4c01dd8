/*
 * Starts the application. Off Windows, main first rewrites every argument as well-formed UTF-8 and
 * hands JUCE those copies in place of argv.
 */
#include "app/Application.h"
#include "app/CommandLineArguments.h"

#include <string>
#include <vector>

#if JUCE_WINDOWS
 // Windows hands the command line over as UTF-16, which JUCE converts safely.
 START_JUCE_APPLICATION (Application)
#else
 JUCE_CREATE_APPLICATION_DEFINE (Application)

 int main (int argc, char* argv[])
 {
     // These strings own the text that the pointers below refer to, so they must outlive the call
     // to main.
     std::vector<std::string> arguments;

     for (int i = 0; i < argc; ++i)
         arguments.push_back (makeWellFormedArgument (argv[i]));

     std::vector<const char*> pointers;

     for (const auto& argument : arguments)
         pointers.push_back (argument.c_str());

     // A null entry after the last argument, as argv has, gives argc + 1 entries.
     pointers.push_back (nullptr);

     juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
     return juce::JUCEApplicationBase::main (argc, pointers.data());
 }
#endif
