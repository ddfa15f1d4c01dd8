#pragma once

#include <string>

/** The argument as text that JUCE can hold safely: well-formed UTF-8, in which every byte that does
    not begin a well-formed sequence (an overlong form, a surrogate, a value beyond U+10FFFF, a
    cut-off or stray byte) is replaced by U+FFFD.

    Linux hands the arguments over as bytes, unchecked, and JUCE measures a string by its decoded
    characters but copies its raw bytes, so a malformed argument overruns the copy when a path is
    taken apart. Replaced, it names a file that is not there. */
std::string makeWellFormedArgument (const char* argument);
