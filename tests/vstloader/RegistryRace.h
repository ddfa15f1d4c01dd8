// Read access to a registry key taken away for the Wine tests: at once, or between the first and
// the second open of the key by a module loaded afterwards, as if the key's application changed
// it between the loader's look for the key and its read of "Program Path".
#pragma once

#include <windows.h>

// Gives HKEY_CURRENT_USER\keyPath a DACL that grants nobody anything, then checks that the key
// can no longer be opened for reading.
bool denyReading (const char* keyPath);

// Redirects advapi32's RegOpenKeyExA, as modules loaded from now on import it, so that the
// second open of keyPath under HKEY_CURRENT_USER finds its read access gone (denyReading).
bool denyReadingAfterFirstOpen (const char* keyPath);

// True once the read access went away at a second open, and did so successfully.
bool readingWasDeniedBetweenOpens();
