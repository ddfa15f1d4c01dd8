#pragma once

#include "app/FirmwareDescriptor.h"

#include <memory>

//==============================================================================
/**
    A firmware image read whole from a file named on the command line.

    The file is read once, in the constructor. A path wholly enclosed in one pair of quotation
    marks names the file between them. When it names nothing (or a directory) the user is told
    with the "File not found" box; an empty or unreadable file, or one larger than maxFileSize, is
    silently left unread. Either way getData() then returns nullptr and the caller keeps its
    built-in image.
    The name is the file's name without its extension; version and build are 0.
*/
class FileFirmwareDescriptor  : public FirmwareDescriptor
{
public:
    explicit FileFirmwareDescriptor (const juce::String& path);
    ~FileFirmwareDescriptor() override;

    /** The firmware that Talvion's command line names: a descriptor of the file's bytes, or
        nullptr when the trimmed line is empty or when the file cannot become the firmware (a
        missing file has then shown the "File not found" box). */
    static std::unique_ptr<FileFirmwareDescriptor> createFromCommandLine (const juce::String& commandLine);

    /** The largest file that is read: 64 MiB, far above any real firmware file. */
    static constexpr juce::int64 maxFileSize = 64 * 1024 * 1024;

private:
    std::unique_ptr<juce::MemoryBlock> fileData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileFirmwareDescriptor)
};
