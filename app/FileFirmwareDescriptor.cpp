#include "app/FileFirmwareDescriptor.h"

#include "app/FileNotFoundBox.h"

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
        showFileNotFoundBox();
        return;
    }

    // A real firmware file is a few megabytes. A larger one is a wrong pick, and reading it would
    // allocate all of it on the message thread before the window shows, so it counts as
    // unreadable and is never opened.
    const auto fileSize = file.getSize();

    if (fileSize > 0 && fileSize <= maxFileSize)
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

std::unique_ptr<FileFirmwareDescriptor> FileFirmwareDescriptor::createFromCommandLine (const juce::String& commandLine)
{
    const auto path = commandLine.trim();

    if (path.isEmpty())
        return {};

    auto firmware = std::make_unique<FileFirmwareDescriptor> (path);

    if (firmware->getData() == nullptr)
        return {};

    return firmware;
}
