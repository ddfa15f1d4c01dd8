// The loader's attach, detach and entry call, driven through the fake Windows table.
#include "FakeWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The default installation's key: the default name reads only this key, and any other name with no
// key of its own falls back to it.
const std::string sonavelKey = "SOFTWARE\\Arvenon\\Sonavel XL";
// Parent of the per-name keys: a plug-in named N first tries polyvaneKey followed by a backslash
// and N.
const std::string polyvaneKey = "SOFTWARE\\Arvenon\\Polyvane";
const std::string novaKey = polyvaneKey + "\\Nova";
// The folder that must be current while the real plug-in loads, with its trailing backslash.
const std::string sonavelWin32 = "C:\\Sonavel XL\\Win32\\";
const std::string novaWin32 = "D:\\Polyvane Nova\\Win32\\";
// Caption of every file-not-found message, including those for paths cut to 255 characters.
const std::string missingFileCaption = "Sonavel VST Error - Failed to find:";

// Passed as the loader's own module; tests check that exactly this handle is asked for its file
// name.
OsHandle const ownModule = reinterpret_cast<OsHandle> (0x5000);

// Only its address matters, since tests compare what the entry passed on with it.
intptr_t hostCallback (AEffect*, int32_t, int32_t, intptr_t, void*, float)
{
    return 0;
}

// An installation as its application leaves it: "Program Path" written as a string with its
// terminator, and both real plug-ins in the "Win32" folder.
void addInstallation (const std::string& keyPath, const std::string& programPath, const std::string& win32Folder)
{
    // The terminator is part of the stored bytes, as it is for a string value written with its
    // NUL.
    fake.registry[keyPath]["Program Path"] = programPath + '\0';
    fake.folders.insert (win32Folder);
    // Both plug-in files exist, so whichever one the name chooses can load.
    fake.files.insert (win32Folder + "SonavelVST.dll");
    fake.files.insert (win32Folder + "SonavelVSTi.dll");
}

void addNova()
{
    // This file name gives the plug-in name "Nova", whose key novaKey then exists.
    fake.moduleFileName = "C:\\VST\\Nova.dll";
    addInstallation (novaKey, "D:\\Polyvane Nova\\", novaWin32);
}

// A "Program Path" of the given length with its "Win32" folder and real plug-ins.
std::string longProgramPath (size_t length)
{
    // Fills with 'p' after the three-character drive prefix, so 234 gives a program path of 234
    // characters.
    const std::string path = "C:\\" + std::string (length - 3, 'p');
    addInstallation (sonavelKey, path, path + "\\Win32\\");
    return path;
}

// A Sonavel XL installation whose real plug-in "SonavelVST.dll" has a full path of the given length.
std::string realPluginWithPathLength (size_t length)
{
    const std::string file = "\\Win32\\SonavelVST.dll";
    // The suffix is 21 characters long, so a length of 60 uses a program path of 39.
    return longProgramPath (length - file.size()) + file;
}

class LoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Resets every recorded call and every world setting, because the table's functions all
        // work on the one global fake.
        fake = FakeWindows {};
        // The starting directory must exist as a folder for the loader to be able to return to it.
        fake.folders.insert (fake.currentDirectory);
        fake.moduleFileName = "C:\\Hosts\\VST\\Sonavel VST.dll";
        // Has no trailing backslash, so the loader must add one before "Win32".
        addInstallation (sonavelKey, "C:\\Sonavel XL", sonavelWin32);
    }

    // What holds after every attach and its detach, whichever way the attach went.
    void TearDown() override
    {
        // Detaches first, so these checks also hold after a failed attach.
        detachLoader();
        EXPECT_EQ (fake.librariesLoaded, 0);
        EXPECT_EQ (fake.keysOpen, 0);
        EXPECT_EQ (fake.currentDirectory, directoryBeforeAttach);
        // A failed attach shows one message and a successful one none.
        EXPECT_LE (fake.messages.size(), 1u);

        for (const auto access : fake.openAccessRights)
            EXPECT_EQ (access, keyReadAccess) << "the registry is only ever opened for reading";
    }

    // Saves the directory so TearDown() can check that it was restored.
    bool attach()
    {
        directoryBeforeAttach = fake.currentDirectory;
        return attachLoader (fakeCalls, ownModule);
    }

    // The one message of a failed attach.
    static void expectFailureMessage (const std::string& text, const std::string& caption, uint32_t style)
    {
        ASSERT_EQ (fake.messages.size(), 1u);
        EXPECT_EQ (fake.messages[0].text, text);
        EXPECT_EQ (fake.messages[0].caption, caption);
        EXPECT_EQ (fake.messages[0].style, style);
    }

    std::string directoryBeforeAttach;
};

//==============================================================================
struct NameCase
{
    const char* moduleFileName;
    const char* pluginName;
    const char* realPlugin;
};

class PluginNameTest : public LoaderTest, public testing::WithParamInterface<NameCase>
{
};

TEST_P (PluginNameTest, NameComesFromTheFileNameAndChoosesTheRealPlugin)
{
    fake.moduleFileName = GetParam().moduleFileName;

    ASSERT_TRUE (attach());
    forwardEntry (hostCallback);

    // The loader's own file name is asked for exactly once, for ownModule.
    EXPECT_EQ (fake.moduleNameRequests, std::vector<OsHandle> { ownModule });
    EXPECT_TRUE (fake.messages.empty());
    EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { sonavelWin32 + GetParam().realPlugin });
    ASSERT_EQ (fake.connectCalls.size(), 1u);
    EXPECT_EQ (fake.connectCalls[0].nameText, GetParam().pluginName);
    // polyvane is 0 whenever the default installation is used.
    EXPECT_EQ (fake.connectCalls[0].polyvane, 0);
}

// The plug-in name is the file name after the last backslash or colon, without ".dll" in either
// case, and names of four characters or fewer come out empty. Only the default name, matched
// ignoring case, chooses the VST file; every other name, empty included, chooses the VSTi file.
INSTANTIATE_TEST_SUITE_P (
    FileNames, PluginNameTest,
    testing::Values (NameCase { "C:\\Hosts\\VST\\Sonavel VST.dll", "Sonavel VST", "SonavelVST.dll" },
                     NameCase { "C:Sonavel VST.dll", "Sonavel VST", "SonavelVST.dll" },
                     NameCase { "Sonavel VST.dll", "Sonavel VST", "SonavelVST.dll" },
                     NameCase { "D:\\Plug-ins\\sonavel vst.DLL", "sonavel vst", "SonavelVST.dll" },
                     NameCase { "D:\\Plug-ins\\SONAVEL VST.dll", "SONAVEL VST", "SonavelVST.dll" },
                     NameCase { "D:\\Plug-ins\\Sonavel VST2.dll", "Sonavel VST2", "SonavelVSTi.dll" },
                     NameCase { "D:\\Plug-ins\\Sonavel.dll", "Sonavel", "SonavelVSTi.dll" },
                     NameCase { "D:\\Plug-ins\\x:Lead Synth.dll", "Lead Synth", "SonavelVSTi.dll" },
                     NameCase { "D:\\Plug.ins\\Pad", "", "SonavelVSTi.dll" },
                     NameCase { "D:\\Plug-ins\\.dll", "", "SonavelVSTi.dll" },
                     NameCase { "D:\\Plug-ins\\", "", "SonavelVSTi.dll" },
                     NameCase { "ab", "", "SonavelVSTi.dll" }));

//==============================================================================
TEST_F (LoaderTest, ShippedNameReadsOnlyTheSonavelXlKey)
{
    // A key under polyvaneKey for the default name itself; the default name must never look there.
    addInstallation ("SOFTWARE\\Arvenon\\Polyvane\\Sonavel VST", "D:\\Polyvane", "D:\\Polyvane\\Win32\\");

    ASSERT_TRUE (attach());
    forwardEntry (hostCallback);

    EXPECT_EQ (fake.openedKeyPaths, std::vector<std::string> { sonavelKey });
    EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { sonavelWin32 + "SonavelVST.dll" });
    EXPECT_EQ (fake.connectCalls.at (0).polyvane, 0);
}

TEST_F (LoaderTest, OtherNameWithAPolyvaneKeyUsesThatInstallation)
{
    addNova();

    ASSERT_TRUE (attach());
    forwardEntry (hostCallback);

    // The Nova key is opened twice, and both opens must work; the failure case with
    // failingOpenNumber 2 covers the second one failing.
    EXPECT_EQ (fake.openedKeyPaths, (std::vector<std::string> { novaKey, novaKey }));
    EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { novaWin32 + "SonavelVSTi.dll" });
    EXPECT_EQ (fake.connectCalls.at (0).nameText, "Nova");
    // A name with its own key is passed on with polyvane 1 and loads the VSTi file from that
    // installation's folder.
    EXPECT_EQ (fake.connectCalls.at (0).polyvane, 1);
}

TEST_F (LoaderTest, OtherNameWithoutAPolyvaneKeyUsesSonavelXlWithTheVstiPlugin)
{
    fake.moduleFileName = "C:\\VST\\Other.dll";

    ASSERT_TRUE (attach());
    forwardEntry (hostCallback);

    // The per-name key is tried first and, being missing, leads to the default key.
    EXPECT_EQ (fake.openedKeyPaths, (std::vector<std::string> { "SOFTWARE\\Arvenon\\Polyvane\\Other", sonavelKey }));
    EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { sonavelWin32 + "SonavelVSTi.dll" });
    EXPECT_EQ (fake.connectCalls.at (0).polyvane, 0);
}

TEST_F (LoaderTest, PolyvaneKeyThatCannotBeOpenedCountsAsMissing)
{
    addNova();
    // Makes the first open, the one for the Nova key, fail. The loader then falls back to the
    // default installation but still passes the name "Nova".
    fake.failingOpenNumber = 1;

    ASSERT_TRUE (attach());
    forwardEntry (hostCallback);

    EXPECT_EQ (fake.openedKeyPaths, (std::vector<std::string> { novaKey, sonavelKey }));
    EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { sonavelWin32 + "SonavelVSTi.dll" });
    EXPECT_EQ (fake.connectCalls.at (0).nameText, "Nova");
    EXPECT_EQ (fake.connectCalls.at (0).polyvane, 0);
}

//==============================================================================
// A file name of four characters or fewer leaves the plug-in name empty. The key that holds every
// Polyvane application's key exists whenever one is installed, and here even has a "Program Path".
class EmptyNameTest : public LoaderTest, public testing::WithParamInterface<const char*>
{
};

TEST_P (EmptyNameTest, UsesSonavelXlWithTheVstiPluginWithoutTryingAPolyvaneKey)
{
    // An empty name would give polyvaneKey itself, since the fake ignores a trailing backslash, so
    // this key exists only to show that it is never opened.
    addInstallation (polyvaneKey, "D:\\Polyvane", "D:\\Polyvane\\Win32\\");
    fake.moduleFileName = GetParam();

    ASSERT_TRUE (attach());
    forwardEntry (hostCallback);

    EXPECT_TRUE (fake.messages.empty());
    EXPECT_EQ (fake.openedKeyPaths, std::vector<std::string> { sonavelKey });
    EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { sonavelWin32 + "SonavelVSTi.dll" });
    ASSERT_EQ (fake.connectCalls.size(), 1u);
    EXPECT_EQ (fake.connectCalls[0].nameText, "");
    EXPECT_EQ (fake.connectCalls[0].polyvane, 0);
}

INSTANTIATE_TEST_SUITE_P (ShortFileNames, EmptyNameTest,
                          testing::Values ("C:\\VST\\.dll", "C:\\VST\\x.dl", "C:\\VST\\abcd", "C:ab", "C:\\VST\\"));

//==============================================================================
struct MessageCase
{
    const char* situation;
    std::function<void()> arrange;
    std::string text;
    std::string caption;
    uint32_t style;
};

// Makes gtest print only the situation, since one of the members is a std::function.
void PrintTo (const MessageCase& messageCase, std::ostream* stream)
{
    *stream << messageCase.situation;
}

class FailureMessageTest : public LoaderTest, public testing::WithParamInterface<MessageCase>
{
};

TEST_P (FailureMessageTest, ShowsExactlyOneMessageAndRefusesToLoad)
{
    // Changes the world set up by SetUp() before attaching.
    GetParam().arrange();

    EXPECT_FALSE (attach());

    expectFailureMessage (GetParam().text, GetParam().caption, GetParam().style);
}

// Uses each case's situation as its test name.
std::string printSituation (const testing::TestParamInfo<MessageCase>& info)
{
    return info.param.situation;
}

INSTANTIATE_TEST_SUITE_P (
    Failures, FailureMessageTest,
    testing::Values (
        MessageCase { "PolyvaneKeyCannotBeOpened",
                      [] { addNova(); fake.failingOpenNumber = 2; },
                      "Polyvane VST - Error opening RegKey\n\nYou must run the Polyvane standalone application before using the VST plug-in.",
                      novaKey, messageStyleOk },
        MessageCase { "SonavelKeyCannotBeOpened",
                      [] { fake.registry.erase (sonavelKey); },
                      "Sonavel VST - Error opening RegKey\n\nYou must run Sonavel XL before using the VST plug-in.",
                      sonavelKey, messageStyleOk },
        MessageCase { "SonavelKeyMissingForEmptyNameWithPolyvaneInstalled",
                      [] { fake.moduleFileName = "C:\\VST\\.dll"; fake.registry[polyvaneKey]; fake.registry.erase (sonavelKey); },
                      "Sonavel VST - Error opening RegKey\n\nYou must run Sonavel XL before using the VST plug-in.",
                      sonavelKey, messageStyleOk },
        MessageCase { "SonavelKeyMissingForOtherName",
                      [] { fake.moduleFileName = "C:\\VST\\Other.dll"; fake.registry.erase (sonavelKey); },
                      "Sonavel VST - Error opening RegKey\n\nYou must run Sonavel XL before using the VST plug-in.",
                      sonavelKey, messageStyleOk },
        MessageCase { "PolyvaneValueCannotBeRead",
                      [] { addNova(); fake.registry[novaKey] = { { "Version", "1" } }; },
                      "Warning! Failed to find Polyvane info in registry!\n\nYou must run the Polyvane standalone application before using the VST plug-in.",
                      "Error", messageStyleOk },
        MessageCase { "SonavelValueCannotBeRead",
                      [] { fake.registry[sonavelKey].clear(); },
                      "Warning! Failed to find Sonavel XL info in registry!\n\nYou must run Sonavel XL before using the VST plug-in.",
                      "Error", messageStyleOk },
        MessageCase { "SonavelValueLongerThanTheBuffer",
                      [] { fake.registry[sonavelKey]["Program Path"] = std::string (300, 'p'); },
                      "Warning! Failed to find Sonavel XL info in registry!\n\nYou must run Sonavel XL before using the VST plug-in.",
                      "Error", messageStyleOk },
        MessageCase { "SonavelValueEmpty",
                      [] { fake.registry[sonavelKey]["Program Path"] = std::string (1, '\0'); },
                      "Path not found!", sonavelKey, messageStyleTaskModal },
        MessageCase { "SonavelValueWithoutAnyBytes",
                      [] { fake.registry[sonavelKey]["Program Path"] = ""; },
                      "Path not found!", sonavelKey, messageStyleTaskModal },
        MessageCase { "PolyvaneValueEmpty",
                      [] { addNova(); fake.registry[novaKey]["Program Path"] = std::string (1, '\0'); },
                      "Path not found!", novaKey, messageStyleTaskModal },
        MessageCase { "Win32FolderCannotBeEntered",
                      [] { fake.folders.erase (sonavelWin32); },
                      "Warning! Failed to set directory. Can't open VST plugin", sonavelWin32, messageStyleTaskModal },
        MessageCase { "CurrentDirectoryCannotBeSaved",
                      [] { fake.currentDirectoryUnreadable = true; },
                      "Warning! Failed to set directory. Can't open VST plugin", sonavelWin32, messageStyleTaskModal },
        MessageCase { "CurrentDirectoryTooLongToSave",
                      [] { fake.currentDirectory = "C:\\" + std::string (260, 'h'); fake.folders = { fake.currentDirectory, sonavelWin32 }; },
                      "Warning! Failed to set directory. Can't open VST plugin", sonavelWin32, messageStyleTaskModal },
        MessageCase { "RealPluginMissing",
                      [] { fake.files.erase (sonavelWin32 + "SonavelVST.dll"); },
                      sonavelWin32 + "SonavelVST.dll", missingFileCaption, messageStyleOk },
        MessageCase { "RealPluginCannotBeLoaded",
                      [] { fake.unloadableLibraries.insert (sonavelWin32 + "SonavelVST.dll"); },
                      sonavelWin32 + "SonavelVST.dll", "Failed to load", messageStyleOk },
        MessageCase { "RealPluginWithoutConnectVst",
                      [] { fake.librariesWithoutEntry.insert (sonavelWin32 + "SonavelVST.dll"); },
                      sonavelWin32 + "SonavelVST.dll", "Failed to find \"ConnectVST\" in", messageStyleOk }),
    printSituation);

//==============================================================================
TEST_F (LoaderTest, ProgramPathWithOrWithoutBackslashGivesOneBeforeWin32)
{
    // Each path needs its own attach, so SetUp() and TearDown() are called by hand around it. The
    // fixture's own TearDown() later detaches again, which DetachFreesTheRealPluginOnce shows is
    // harmless.
    for (const std::string programPath : { "C:\\Sonavel XL", "C:\\Sonavel XL\\" })
    {
        SCOPED_TRACE (programPath);
        SetUp();
        fake.registry[sonavelKey]["Program Path"] = programPath + '\0';

        ASSERT_TRUE (attach());

        // The folder is set once for the load and once back to the saved directory.
        EXPECT_EQ (fake.directoriesSet, (std::vector<std::string> { sonavelWin32, "C:\\Host" }));
        // A path under 128 characters is checked with openFileExists() only.
        EXPECT_EQ (fake.openFileTests, std::vector<std::string> { sonavelWin32 + "SonavelVST.dll" });
        EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { sonavelWin32 + "SonavelVST.dll" });
        TearDown();
    }
}

TEST_F (LoaderTest, ProgramPathNeedsNoTerminatorInTheRegistry)
{
    // Stored without a NUL, so queryValue() leaves scribbled 'X' bytes after it and the loader has
    // to end the string at the returned size.
    fake.registry[sonavelKey]["Program Path"] = "C:\\Sonavel XL";

    ASSERT_TRUE (attach());

    EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { sonavelWin32 + "SonavelVST.dll" });
}

TEST_F (LoaderTest, NonStringValuesAreTakenAsTheirBytes)
{
    // The bytes 01 00 00 00 are read as the one-character string "\x01", so the Win32 folder built
    // from it does not exist.
    fake.registry[sonavelKey]["Program Path"] = std::string ("\x01\0\0\0", 4);

    EXPECT_FALSE (attach());

    expectFailureMessage ("Warning! Failed to set directory. Can't open VST plugin", "\x01\\Win32\\", messageStyleTaskModal);
}

TEST_F (LoaderTest, Win32FolderIsCurrentOnlyWhileTheRealPluginLoads)
{
    ASSERT_TRUE (attach());

    // The VST file loaded while sonavelWin32 was current.
    EXPECT_EQ (fake.directoryAtLoad, std::vector<std::string> { sonavelWin32 });
    EXPECT_EQ (fake.directoriesSet, (std::vector<std::string> { sonavelWin32, "C:\\Host" }));
}

TEST_F (LoaderTest, CurrentDirectoryIsRestoredAfterFailuresOnceItChanged)
{
    const std::string realPlugin = sonavelWin32 + "SonavelVST.dll";
    // Each failure comes after the folder change: the file is missing, the file cannot load, or
    // the file lacks the entry.
    const std::vector<std::function<void()>> failures = {
        [&] { fake.files.erase (realPlugin); },
        [&] { fake.unloadableLibraries.insert (realPlugin); },
        [&] { fake.librariesWithoutEntry.insert (realPlugin); },
    };

    for (size_t step = 0; step < failures.size(); ++step)
    {
        SCOPED_TRACE ("failure at step " + std::to_string (step + 10));
        SetUp();
        failures[step]();

        EXPECT_FALSE (attach());

        EXPECT_EQ (fake.directoriesSet, (std::vector<std::string> { sonavelWin32, "C:\\Host" }));
        TearDown();
    }
}

TEST_F (LoaderTest, FailuresBeforeTheFolderChangeLeaveTheDirectoryAlone)
{
    // An empty "Program Path" fails before any folder change.
    fake.registry[sonavelKey]["Program Path"] = std::string (1, '\0');

    EXPECT_FALSE (attach());

    EXPECT_TRUE (fake.directoriesSet.empty());
}

//==============================================================================
TEST_F (LoaderTest, RealPluginWithoutConnectVstIsFreedByTheDetach)
{
    fake.librariesWithoutEntry.insert (sonavelWin32 + "SonavelVST.dll");

    EXPECT_FALSE (attach());
    // A library without the entry stays loaded after the failed attach until a detach frees it.
    EXPECT_EQ (fake.librariesLoaded, 1);

    detachLoader();
    // The second detach must not free the library again.
    detachLoader();

    EXPECT_EQ (fake.freedPaths, std::vector<std::string> { sonavelWin32 + "SonavelVST.dll" });
}

TEST_F (LoaderTest, DetachFreesTheRealPluginOnce)
{
    ASSERT_TRUE (attach());

    detachLoader();
    detachLoader();

    EXPECT_EQ (fake.freedPaths, std::vector<std::string> { sonavelWin32 + "SonavelVST.dll" });
}

TEST_F (LoaderTest, FailureBeforeLoadingFreesNothing)
{
    // loadLibrary() returns nullptr here, so there is no handle to free.
    fake.unloadableLibraries.insert (sonavelWin32 + "SonavelVST.dll");

    EXPECT_FALSE (attach());
    detachLoader();

    EXPECT_TRUE (fake.freedPaths.empty());
}

//==============================================================================
TEST_F (LoaderTest, EntryForwardsTheHostCallbackAndReturnsTheResultUnchanged)
{
    addNova();
    int effectStorage = 0;
    // Only the pointer is passed through; the fake never reads what it points to.
    auto* const effect = reinterpret_cast<AEffect*> (&effectStorage);
    ASSERT_TRUE (attach());

    // A null result must come back as null, even between non-null ones.
    for (AEffect* const result : { effect, static_cast<AEffect*> (nullptr), effect })
    {
        fake.connectResult = result;
        EXPECT_EQ (forwardEntry (hostCallback), result);
    }

    ASSERT_EQ (fake.connectCalls.size(), 3u);

    for (const auto& call : fake.connectCalls)
    {
        EXPECT_EQ (call.host, &hostCallback);
        // Every call gets the same name pointer.
        EXPECT_EQ (call.name, fake.connectCalls[0].name) << "the name stays in one buffer for the DLL's lifetime";
        EXPECT_STREQ (call.name, "Nova");
        EXPECT_EQ (call.polyvane, 1);
    }
}

//==============================================================================
TEST_F (LoaderTest, PolyvaneKeyPathUpTo255CharactersIsTried)
{
    // The 26-character prefix plus 229 characters gives a key path of exactly 255.
    const std::string name (229, 'n');
    fake.moduleFileName = "C:\\" + name + ".dll";

    ASSERT_TRUE (attach());

    EXPECT_EQ (fake.openedKeyPaths.at (0), "SOFTWARE\\Arvenon\\Polyvane\\" + name);
    EXPECT_EQ (fake.openedKeyPaths.at (0).size(), 255u);
}

TEST_F (LoaderTest, PolyvaneKeyPathOf256CharactersIsReportedAsMissing)
{
    // 230 characters make the key path 256 characters long. No key is opened, and its first 255
    // characters are reported as a missing file.
    const std::string name (230, 'n');
    fake.moduleFileName = "C:\\" + name + ".dll";

    EXPECT_FALSE (attach());

    expectFailureMessage (("SOFTWARE\\Arvenon\\Polyvane\\" + name).substr (0, 255), missingFileCaption, messageStyleOk);
    EXPECT_TRUE (fake.openedKeyPaths.empty());
}

TEST_F (LoaderTest, RealPluginPathUpTo255CharactersLoads)
{
    // A 234-character program path plus the 21-character suffix makes 255.
    const std::string realPlugin = longProgramPath (234) + "\\Win32\\SonavelVST.dll";

    ASSERT_TRUE (attach());

    EXPECT_EQ (realPlugin.size(), 255u);
    EXPECT_EQ (fake.loadedPaths, std::vector<std::string> { realPlugin });
}

// OpenFile can only test paths of up to 127 characters; longer ones are tested by their attributes.
class RealPluginPathLengthTest : public LoaderTest, public testing::WithParamInterface<size_t>
{
};

TEST_P (RealPluginPathLengthTest, ExistingRealPluginLoads)
{
    const std::string realPlugin = realPluginWithPathLength (GetParam());
    const std::vector<std::string> testedOnce { realPlugin };
    // Below 128 characters the path goes to openFileExists(), and from 128 on to
    // getFileAttributes(); either way each path is tested exactly once.
    const bool fitsOpenFile = GetParam() < 128;

    ASSERT_TRUE (attach());

    EXPECT_EQ (realPlugin.size(), GetParam());
    EXPECT_EQ (fake.openFileTests, fitsOpenFile ? testedOnce : std::vector<std::string> {});
    EXPECT_EQ (fake.attributeQueries, fitsOpenFile ? std::vector<std::string> {} : testedOnce);
    EXPECT_EQ (fake.loadedPaths, testedOnce);
}

TEST_P (RealPluginPathLengthTest, MissingRealPluginIsReported)
{
    const std::string realPlugin = realPluginWithPathLength (GetParam());
    fake.files.erase (realPlugin);

    EXPECT_FALSE (attach());

    expectFailureMessage (realPlugin, missingFileCaption, messageStyleOk);
    EXPECT_TRUE (fake.loadedPaths.empty());
}

TEST_P (RealPluginPathLengthTest, FolderInPlaceOfTheRealPluginIsReportedAsMissing)
{
    const std::string realPlugin = realPluginWithPathLength (GetParam());
    fake.files.erase (realPlugin);
    // A folder with the plug-in's name must not count as the file, whichever test is used.
    fake.folders.insert (realPlugin + "\\");

    EXPECT_FALSE (attach());

    expectFailureMessage (realPlugin, missingFileCaption, messageStyleOk);
    EXPECT_TRUE (fake.loadedPaths.empty());
}

// Covers both sides of the 128-character switch and the 255 limit.
INSTANTIATE_TEST_SUITE_P (Lengths, RealPluginPathLengthTest, testing::Values (60, 127, 128, 129, 200, 255));

TEST_F (LoaderTest, RealPluginPathOf256CharactersIsReportedAsMissing)
{
    // 235 gives 256 characters, which is rejected before any existence test or load.
    const std::string realPlugin = longProgramPath (235) + "\\Win32\\SonavelVST.dll";

    EXPECT_FALSE (attach());

    expectFailureMessage (realPlugin.substr (0, 255), missingFileCaption, messageStyleOk);
    EXPECT_TRUE (fake.openFileTests.empty());
    EXPECT_TRUE (fake.attributeQueries.empty());
    EXPECT_TRUE (fake.loadedPaths.empty());
}

TEST_F (LoaderTest, Win32FolderPathBeyond255CharactersIsReportedAsMissing)
{
    // 250 plus the 7 characters of the Win32 part gives a 257-character folder, reported cut to
    // 255 before any folder change.
    const std::string folder = longProgramPath (250) + "\\Win32\\";

    EXPECT_FALSE (attach());

    expectFailureMessage (folder.substr (0, 255), missingFileCaption, messageStyleOk);
    EXPECT_TRUE (fake.directoriesSet.empty());
}

TEST_F (LoaderTest, ProgramPathFillingAllBytesWithoutTerminatorIsReportedAsMissing)
{
    // 256 bytes with no NUL; only the first 255 are kept, and they are reported as a missing file.
    const std::string value = "C:\\" + std::string (253, 'p');
    fake.registry[sonavelKey]["Program Path"] = value;

    EXPECT_FALSE (attach());

    expectFailureMessage (value.substr (0, 255), missingFileCaption, messageStyleOk);
}

TEST_F (LoaderTest, OwnFileNameUpTo254CharactersIsRead)
{
    // 3 + 235 + 16 gives 254 characters, which are read whole.
    fake.moduleFileName = "C:\\" + std::string (235, 'f') + "\\Sonavel VST.dll";

    ASSERT_TRUE (attach());
    forwardEntry (hostCallback);

    EXPECT_EQ (fake.moduleFileName.size(), 254u);
    EXPECT_EQ (fake.connectCalls.at (0).nameText, "Sonavel VST");
}

TEST_F (LoaderTest, OwnFileNameCutAtTheLimitIsReportedAsMissing)
{
    // One more character gives 255. The fake hands back the first 254 characters and returns the
    // buffer size, and the attach fails with the cut name before opening any key.
    fake.moduleFileName = "C:\\" + std::string (236, 'f') + "\\Sonavel VST.dll";

    EXPECT_FALSE (attach());

    expectFailureMessage (fake.moduleFileName.substr (0, 254), missingFileCaption, messageStyleOk);
    EXPECT_TRUE (fake.openedKeyPaths.empty());
}
} // namespace
