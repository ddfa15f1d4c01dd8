#include "app/CommandLineArguments.h"

namespace
{
    // The length of the well-formed sequence that starts here, or 0.
    size_t wellFormedLength (const unsigned char* bytes)
    {
        const auto lead = bytes[0];

        if (lead < 0x80)
            return 1;

        // The number of continuation bytes, and the range of the first one, which rules out
        // overlong forms, surrogates and values beyond U+10FFFF.
        size_t count = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       { count = 1; }
        else if (lead == 0xe0)                  { count = 2; low = 0xa0; }
        else if (lead == 0xed)                  { count = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  { count = 2; }
        else if (lead == 0xf0)                  { count = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  { count = 3; }
        else if (lead == 0xf4)                  { count = 3; high = 0x8f; }
        else                                    { return 0; }

        for (size_t i = 1; i <= count; ++i, low = 0x80, high = 0xbf)
            if (bytes[i] < low || bytes[i] > high)
                return 0;

        return count + 1;
    }
}

std::string makeWellFormedArgument (const char* argument)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (argument);
    std::string text;

    while (*bytes != 0)
    {
        if (const auto length = wellFormedLength (bytes))
        {
            text.append (reinterpret_cast<const char*> (bytes), length);
            bytes += length;
        }
        else
        {
            text += "\xef\xbf\xbd";
            ++bytes;
        }
    }

    return text;
}
