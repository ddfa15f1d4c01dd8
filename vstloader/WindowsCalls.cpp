/*
 * Fills the loader's OsCalls table with thin wrappers over the ANSI Win32 calls, so that
 * Loader.cpp reaches Windows only through this table. The static asserts tie the header's
 * constants to the Windows headers, and each wrapper casts the opaque handles to their Windows
 * types and turns error codes into bool.
 */
#include "WindowsCalls.h"

#include <windows.h>

// If a header constant ever differs from its Windows value, the build fails here instead of
// passing a wrong flag at run time.
static_assert (keyReadAccess == static_cast<uint32_t> (KEY_READ));
static_assert (messageStyleOk == static_cast<uint32_t> (MB_OK));
static_assert (messageStyleTaskModal == static_cast<uint32_t> (MB_TASKMODAL));
static_assert (openFilePathSize == OFS_MAXPATHNAME);
static_assert (invalidFileAttributes == INVALID_FILE_ATTRIBUTES);
static_assert (fileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);

namespace
{
uint32_t getModuleFileName (OsHandle module, char* name, uint32_t size)
{
    return GetModuleFileNameA (static_cast<HMODULE> (module), name, size);
}

bool openCurrentUserKey (const char* keyPath, uint32_t access, OsHandle* key)
{
    HKEY opened = nullptr;

    // The caller's handle is written only on success and is left as it was on failure.
    if (RegOpenKeyExA (HKEY_CURRENT_USER, keyPath, 0, access, &opened) != ERROR_SUCCESS)
        return false;

    *key = opened;
    return true;
}

bool queryValue (OsHandle key, const char* valueName, char* data, uint32_t* size)
{
    DWORD byteCount = *size;
    // The value's type is not asked for, so the data may lack a NUL; readProgramPath adds one
    // itself.
    const LONG result = RegQueryValueExA (static_cast<HKEY> (key), valueName, nullptr, nullptr,
                                          reinterpret_cast<BYTE*> (data), &byteCount);
    *size = byteCount;
    return result == ERROR_SUCCESS;
}

bool closeKey (OsHandle key)
{
    return RegCloseKey (static_cast<HKEY> (key)) == ERROR_SUCCESS;
}

uint32_t getCurrentDirectory (uint32_t size, char* directory)
{
    return GetCurrentDirectoryA (size, directory);
}

bool setCurrentDirectory (const char* directory)
{
    return SetCurrentDirectoryA (directory) != FALSE;
}

// OF_EXIST opens the file and closes it again at once: nothing is left open.
bool openFileExists (const char* path)
{
    OFSTRUCT details = {};
    return OpenFile (path, &details, OF_EXIST) != HFILE_ERROR;
}

uint32_t getFileAttributes (const char* path)
{
    return GetFileAttributesA (path);
}

OsHandle loadLibrary (const char* path)
{
    return LoadLibraryA (path);
}

OsProc getProcAddress (OsHandle module, const char* name)
{
    return reinterpret_cast<OsProc> (GetProcAddress (static_cast<HMODULE> (module), name));
}

bool freeLibrary (OsHandle module)
{
    return FreeLibrary (static_cast<HMODULE> (module)) != FALSE;
}

bool messageBox (const char* text, const char* caption, uint32_t style)
{
    // A result of 0 means the box could not be shown; it has no owner window.
    return MessageBoxA (nullptr, text, caption, style) != 0;
}
} // namespace

// Aggregate initialisation is by position, so this order must match the field order of OsCalls;
// all twelve fields are filled.
const OsCalls windowsCalls = { getModuleFileName,   openCurrentUserKey,  queryValue,     closeKey,
                               getCurrentDirectory, setCurrentDirectory, openFileExists, getFileAttributes,
                               loadLibrary,         getProcAddress,      freeLibrary,    messageBox };
