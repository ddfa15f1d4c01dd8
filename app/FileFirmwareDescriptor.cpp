#include "app/FileFirmwareDescriptor.h"

#include "app/MessageBoxes.h"

#include <limits>

namespace
{
    // Windows quotes the path of a file dropped on the program or opened through a file
    // association, and JUCE on Linux quotes every argument with a blank in it. No Windows file name
    // holds a quotation mark, so one pair around the whole text is taken off; any other text is the
    // path as it stands, never split into arguments.
    juce::File fileNamedBy (const juce::String& path)
    {
        const auto inner = path.substring (1, path.length() - 1);

        if (path.length() >= 2 && path.startsWithChar ('"') && path.endsWithChar ('"') && ! inner.containsChar ('"'))
            return juce::File (inner);

        return juce::File (path);
    }
}

FileFirmwareDescriptor::FileFirmwareDescriptor (const juce::String& path)
    : FirmwareDescriptor ({}, 0.0, 0)
{
    const auto file = fileNamedBy (path);

    if (! file.existsAsFile())
    {
        showMessageBox (juce::MessageBoxIconType::NoIcon,
                        "File not found",
                        "A firmware file was specified, but it could not be found.\n The application will use the build-in firmware version.");
        return;
    }

    // The image size is reported as a 32-bit int, so a larger file could only be sent truncated:
    // it counts as unreadable.
    const auto fileSize = file.getSize();

    if (fileSize > 0 && fileSize <= std::numeric_limits<int>::max())
    {
        if (auto stream = file.createInputStream())
        {
            fileData = std::make_unique<juce::MemoryBlock>();
            const auto bytesRead = stream->readIntoMemoryBlock (*fileData, (ssize_t) fileSize);

            if (bytesRead > 0)
            {
                data = static_cast<const juce::uint8*> (fileData->getData());
                size = (juce::int64) bytesRead;
            }
        }
    }

    name = file.getFileNameWithoutExtension();
}

FileFirmwareDescriptor::~FileFirmwareDescriptor() = default;
