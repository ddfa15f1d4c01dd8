#include "RegistryRace.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
using OpenKeyFunction = LONG (WINAPI*) (HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);

OpenKeyFunction originalOpenKey = nullptr;
std::string racedKey;
int racedKeyOpens = 0;
bool deniedBetweenOpens = false;

LONG WINAPI openKeyInRace (HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    if (root == HKEY_CURRENT_USER && subKey != nullptr && lstrcmpiA (subKey, racedKey.c_str()) == 0
        && ++racedKeyOpens == 2)
        deniedBetweenOpens = denyReading (racedKey.c_str());

    return originalOpenKey (root, subKey, options, access, result);
}

const IMAGE_NT_HEADERS& headersOf (HMODULE module)
{
    const auto* const base = reinterpret_cast<const BYTE*> (module);
    return *reinterpret_cast<const IMAGE_NT_HEADERS*> (base + reinterpret_cast<const IMAGE_DOS_HEADER*> (base)->e_lfanew);
}

// The export address table's entry for name: the export's offset from the module's base.
DWORD* findExportEntry (HMODULE module, const char* name)
{
    auto* const base = reinterpret_cast<BYTE*> (module);
    const auto& directory = headersOf (module).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto& exports = *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*> (base + directory.VirtualAddress);
    const auto* const names = reinterpret_cast<const DWORD*> (base + exports.AddressOfNames);
    const auto* const ordinals = reinterpret_cast<const WORD*> (base + exports.AddressOfNameOrdinals);
    auto* const functions = reinterpret_cast<DWORD*> (base + exports.AddressOfFunctions);

    for (DWORD index = 0; index < exports.NumberOfNames; ++index)
        if (std::strcmp (reinterpret_cast<const char*> (base + names[index]), name) == 0)
            return functions + ordinals[index];

    return nullptr;
}

#if defined(__x86_64__)
// An export's offset is 32 bits wide, and on x64 the host's code lies too far from a system DLL:
// the entry points at a jump to target placed just above the module instead. 0 if none fits.
uintptr_t reachableAddress (HMODULE module, uintptr_t target)
{
    SYSTEM_INFO system = {};
    GetSystemInfo (&system);
    const uintptr_t granularity = system.dwAllocationGranularity;
    const auto base = reinterpret_cast<uintptr_t> (module);
    const uintptr_t end = base + headersOf (module).OptionalHeader.SizeOfImage;

    for (uintptr_t at = (end + granularity - 1) / granularity * granularity; at - base < 0x80000000u; at += granularity)
    {
        auto* const stub = static_cast<unsigned char*> (VirtualAlloc (reinterpret_cast<void*> (at), 16, MEM_RESERVE | MEM_COMMIT,
                                                                      PAGE_EXECUTE_READWRITE));

        if (stub != nullptr)
        {
            // jmp qword ptr [rip + 0], followed by the address to jump to
            const unsigned char jump[] = { 0xff, 0x25, 0, 0, 0, 0 };
            std::memcpy (stub, jump, sizeof jump);
            std::memcpy (stub + sizeof jump, &target, sizeof target);
            FlushInstructionCache (GetCurrentProcess(), stub, 16);
            return at;
        }
    }

    return 0;
}
#else
// On x86 the 32-bit offset wraps around the address space and reaches any address.
uintptr_t reachableAddress (HMODULE, uintptr_t target)
{
    return target;
}
#endif

// Makes GetProcAddress, and the import resolution of every module loaded later, give replacement.
bool redirectExport (HMODULE module, const char* name, uintptr_t replacement)
{
    DWORD* const entry = findExportEntry (module, name);
    const uintptr_t reachable = reachableAddress (module, replacement);
    DWORD protection = 0;

    if (entry == nullptr || reachable == 0 || ! VirtualProtect (entry, sizeof *entry, PAGE_READWRITE, &protection))
        return false;

    *entry = static_cast<DWORD> (reachable - reinterpret_cast<uintptr_t> (module));
    return VirtualProtect (entry, sizeof *entry, protection, &protection) != FALSE;
}
} // namespace

bool denyReading (const char* keyPath)
{
    HKEY key = nullptr;

    if (RegOpenKeyExA (HKEY_CURRENT_USER, keyPath, 0, WRITE_DAC, &key) != ERROR_SUCCESS)
        return false;

    // A DACL without entries grants nothing to anyone; only the owner may still change it.
    ACL emptyList = {};
    SECURITY_DESCRIPTOR descriptor = {};
    const bool set = InitializeAcl (&emptyList, sizeof emptyList, ACL_REVISION)
                     && InitializeSecurityDescriptor (&descriptor, SECURITY_DESCRIPTOR_REVISION)
                     && SetSecurityDescriptorDacl (&descriptor, TRUE, &emptyList, FALSE)
                     && RegSetKeySecurity (key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    RegCloseKey (key);

    HKEY reader = nullptr;
    const LONG readOpen = RegOpenKeyExA (HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &reader);

    if (readOpen == ERROR_SUCCESS)
        RegCloseKey (reader);

    return set && readOpen == ERROR_ACCESS_DENIED;
}

bool denyReadingAfterFirstOpen (const char* keyPath)
{
    HMODULE const advapi = LoadLibraryA ("advapi32.dll");

    if (advapi == nullptr)
        return false;

    originalOpenKey = reinterpret_cast<OpenKeyFunction> (reinterpret_cast<void (*) ()> (GetProcAddress (advapi, "RegOpenKeyExA")));
    racedKey = keyPath;
    racedKeyOpens = 0;
    return originalOpenKey != nullptr && redirectExport (advapi, "RegOpenKeyExA", reinterpret_cast<uintptr_t> (openKeyInRace));
}

bool readingWasDeniedBetweenOpens()
{
    return deniedBetweenOpens;
}
