/*
 * Gives the loader an OsCalls table whose functions act on the global fake. Each function looks in
 * the test's prepared registry, folders, files and libraries and records its arguments, so a test
 * can arrange a world, attach, then check what was asked for. Key handles are pointers to the
 * value maps inside fake.registry. Library handles are 1-based indices into fake.loadedPaths.
 * Either kind of handle therefore leads straight back to its data.
 */
#include "FakeWindows.h"

#include <cstring>

FakeWindows fake;

namespace
{
// OpenFile's OFSTRUCT holds a path of 127 characters and its NUL (OFS_MAXPATHNAME); Windows and
// Wine both fail OF_EXIST for a longer path, whether or not the file is there.
constexpr size_t openFilePathBytes = 128;

constexpr uint32_t archiveAttribute = 0x20;
constexpr uint32_t directoryAttribute = 0x10;
constexpr uint32_t noAttributes = 0xFFFFFFFF;

// Library handles are positions in fake.loadedPaths, counted from 1.
OsHandle handleOfLibrary (size_t index)
{
    // Counting from 1 keeps every handle non-null, since loadLibrary() reports failure with
    // nullptr.
    return reinterpret_cast<OsHandle> (index + 1);
}

const std::string& pathOfLibrary (OsHandle module)
{
    // at() throws for a handle that loadLibrary() never gave out.
    return fake.loadedPaths.at (reinterpret_cast<size_t> (module) - 1);
}

void scribble (char* buffer, uint32_t size)
{
    std::memset (buffer, 'X', size);
}

// A name as long as the buffer or longer is cut to size - 1 characters plus a NUL, and size itself
// is returned. For example, 255 characters in a 255-byte buffer give back the first 254 and the
// value 255.
uint32_t getModuleFileName (OsHandle module, char* name, uint32_t size)
{
    fake.moduleNameRequests.push_back (module);
    scribble (name, size);
    const auto length = static_cast<uint32_t> (fake.moduleFileName.size());

    if (length < size)
    {
        std::memcpy (name, fake.moduleFileName.c_str(), length + 1);
        return length;
    }

    std::memcpy (name, fake.moduleFileName.c_str(), size - 1);
    name[size - 1] = 0;
    return size;
}

// As on Windows, trailing backslashes are ignored: "A\B\" opens the key "A\B".
bool openCurrentUserKey (const char* keyPath, uint32_t access, OsHandle* key)
{
    // The path and rights are recorded before any check, so failed opens are counted too and
    // failingOpenNumber numbers every attempt.
    fake.openedKeyPaths.push_back (keyPath);
    fake.openAccessRights.push_back (access);

    std::string path = keyPath;

    while (! path.empty() && path.back() == '\\')
        path.pop_back();

    // For example, failingOpenNumber 2 lets the first open of an existing key work and makes the
    // second fail.
    if (fake.registry.count (path) == 0 || static_cast<int> (fake.openedKeyPaths.size()) == fake.failingOpenNumber)
        return false;

    ++fake.keysOpen;
    *key = &fake.registry[path];
    return true;
}

bool queryValue (OsHandle key, const char* valueName, char* data, uint32_t* size)
{
    const auto& values = *static_cast<std::map<std::string, std::string>*> (key);
    const auto value = values.find (valueName);

    if (value == values.end())
        return false;

    const auto length = static_cast<uint32_t> (value->second.size());

    // A buffer that is too small fails and reports the needed size, leaving the buffer untouched.
    if (length > *size)
    {
        *size = length;
        return false;
    }

    scribble (data, *size);
    // Copies the value's bytes only and adds no terminator, so a value stored without one is
    // followed by the scribbled 'X' bytes.
    std::memcpy (data, value->second.data(), length);
    *size = length;
    return true;
}

bool closeKey (OsHandle)
{
    --fake.keysOpen;
    return true;
}

uint32_t getCurrentDirectory (uint32_t size, char* directory)
{
    if (fake.currentDirectoryUnreadable)
        return 0;

    const auto length = static_cast<uint32_t> (fake.currentDirectory.size());

    // A short buffer gets back the size needed including the NUL, while success returns the length
    // without it.
    if (length + 1 > size)
        return length + 1;

    scribble (directory, size);
    std::memcpy (directory, fake.currentDirectory.c_str(), length + 1);
    return length;
}

bool setCurrentDirectory (const char* directory)
{
    fake.directoriesSet.push_back (directory);

    if (fake.folders.count (directory) == 0)
        return false;

    fake.currentDirectory = directory;
    return true;
}

bool openFileExists (const char* path)
{
    fake.openFileTests.push_back (path);
    // Paths of 128 characters or more fail even when the file exists.
    return std::strlen (path) < openFilePathBytes && fake.files.count (path) != 0;
}

uint32_t getFileAttributes (const char* path)
{
    fake.attributeQueries.push_back (path);

    if (fake.files.count (path) != 0)
        return archiveAttribute;

    // A folder matches with or without its trailing backslash.
    if (fake.folders.count (path) != 0 || fake.folders.count (std::string (path) + '\\') != 0)
        return directoryAttribute;

    return noAttributes;
}

OsHandle loadLibrary (const char* path)
{
    if (fake.files.count (path) == 0 || fake.unloadableLibraries.count (path) != 0)
        return nullptr;

    fake.loadedPaths.push_back (path);
    // Records which directory was current at the load, for tests to check.
    fake.directoryAtLoad.push_back (fake.currentDirectory);
    ++fake.librariesLoaded;
    return handleOfLibrary (fake.loadedPaths.size() - 1);
}

AEffect* connectVst (audioMasterCallback host, const char* pluginName, int32_t polyvane)
{
    // Keeps both the name pointer and a copy of its text, so a test can check that the pointer
    // stays the same across calls.
    fake.connectCalls.push_back ({ host, pluginName, pluginName, polyvane });
    return fake.connectResult;
}

OsProc getProcAddress (OsHandle module, const char* name)
{
    // Only "ConnectVST" resolves, and only for libraries not listed in librariesWithoutEntry.
    if (std::strcmp (name, "ConnectVST") != 0 || fake.librariesWithoutEntry.count (pathOfLibrary (module)) != 0)
        return nullptr;

    return reinterpret_cast<OsProc> (connectVst);
}

bool freeLibrary (OsHandle module)
{
    fake.freedPaths.push_back (pathOfLibrary (module));
    --fake.librariesLoaded;
    return true;
}

bool messageBox (const char* text, const char* caption, uint32_t style)
{
    fake.messages.push_back ({ text, caption, style });
    return true;
}
} // namespace

// Positional initialisation, so the order must follow the members of OsCalls.
const OsCalls fakeCalls = { getModuleFileName,   openCurrentUserKey,  queryValue,     closeKey,
                            getCurrentDirectory, setCurrentDirectory, openFileExists, getFileAttributes,
                            loadLibrary,         getProcAddress,      freeLibrary,    messageBox };
