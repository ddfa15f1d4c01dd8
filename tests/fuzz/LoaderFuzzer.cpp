// The plug-in loader's attach through the fake Windows: the fuzzer chooses the DLL's own file
// name, what "Program Path" holds in each key (any bytes and length, with or without a
// terminator), which keys, folders and files exist, and which calls fail.

#include "FakeWindows.h"

#include "FuzzTarget.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace
{
    const std::string sonavelKey = "SOFTWARE\\Arvenon\\Sonavel XL";
    const std::string polyvaneKeyPrefix = "SOFTWARE\\Arvenon\\Polyvane\\";

    OsHandle const ownModule = reinterpret_cast<OsHandle> (0x5000);

    intptr_t hostCallback (AEffect*, int32_t, int32_t, intptr_t, void*, float)
    {
        return 0;
    }

    // The plug-in name and the "Win32" folder as an installation lays them out, so that the
    // fuzzer reaches the later steps without guessing paths; they predict nothing about what the
    // loader does.
    std::string pluginNameOf (const std::string& fileName)
    {
        const std::string name (fileName.c_str());
        const auto separator = name.find_last_of ("\\:");
        const auto file = separator == std::string::npos ? name : name.substr (separator + 1);
        return file.size() > 4 ? file.substr (0, file.size() - 4) : std::string();
    }

    std::string win32FolderOf (const std::string& programPath)
    {
        const std::string path (programPath.c_str());
        return path + (! path.empty() && path.back() == '\\' ? "" : "\\") + "Win32\\";
    }

    // A key with or without "Program Path", and as much of its installation as the fuzzer wants.
    void addKey (FuzzedDataProvider& input, const std::string& keyPath)
    {
        if (! input.ConsumeBool())
            return;

        auto& values = fake.registry[keyPath];

        if (! input.ConsumeBool())
            return;

        auto value = input.ConsumeRandomLengthString (300);

        if (input.ConsumeBool())
            value += '\0';

        values["Program Path"] = value;

        const auto folder = win32FolderOf (value);
        auto flags = input.ConsumeIntegral<std::uint8_t>();

        if ((flags & 1) != 0)
            fake.folders.insert (folder);

        for (const char* file : { "SonavelVST.dll", "SonavelVSTi.dll" })
        {
            if ((flags & 2) != 0)
                fake.files.insert (folder + file);

            if ((flags & 4) != 0)
                fake.unloadableLibraries.insert (folder + file);

            if ((flags & 8) != 0)
                fake.librariesWithoutEntry.insert (folder + file);

            flags >>= 3;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input (data, size);

    // The loader's state is global: every run starts from a fresh world and ends detached.
    fake = FakeWindows {};
    fake.folders.insert (fake.currentDirectory);
    fake.moduleFileName = input.ConsumeRandomLengthString (300);
    fake.currentDirectoryUnreadable = input.ConsumeBool();
    fake.failingOpenNumber = input.ConsumeIntegralInRange (0, 3);
    fake.connectResult = reinterpret_cast<AEffect*> (input.ConsumeIntegral<std::uintptr_t>());

    addKey (input, sonavelKey);
    addKey (input, polyvaneKeyPrefix + pluginNameOf (fake.moduleFileName));

    const auto directoryBefore = fake.currentDirectory;
    const auto attached = attachLoader (fakeCalls, ownModule);
    const auto effect = attached ? forwardEntry (hostCallback) : nullptr;
    detachLoader();

    if (attached)
    {
        fuzzCheck (fake.messages.empty(), "a loaded plug-in shows no message");
        fuzzCheck (fake.connectCalls.size() == 1 && fake.connectCalls[0].host == hostCallback
                       && effect == fake.connectResult,
                   "the loaded plug-in is called once with the host's callback and its effect is returned");
        fuzzCheck (fake.loadedPaths.size() == 1 && fake.freedPaths == fake.loadedPaths,
                   "the loaded plug-in is released");
        fuzzCheck (fake.connectCalls[0].nameText.size() < 256, "the plug-in name fits its buffer");
    }
    else
    {
        fuzzCheck (fake.messages.size() == 1, "a failed attach shows exactly one message");
        fuzzCheck (fake.connectCalls.empty(), "a failed attach calls no plug-in");
    }

    fuzzCheck (fake.librariesLoaded == 0, "no real plug-in stays loaded after the detach");
    fuzzCheck (fake.keysOpen == 0, "every registry key is closed again");
    fuzzCheck (fake.currentDirectory == directoryBefore, "the host's current directory is restored");

    for (const auto access : fake.openAccessRights)
        fuzzCheck (access == keyReadAccess, "every registry key is opened for reading only");

    for (const auto& message : fake.messages)
        fuzzCheck (message.text.size() < 256 && message.caption.size() < 256, "every message fits its buffer");

    return 0;
}
