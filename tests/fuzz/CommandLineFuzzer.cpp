// Talvion's command line, as it becomes the firmware in use: any text, quotation marks and very
// long lines included. Every path it can name lies in a sandbox folder that the target makes for
// itself and enters, so that runs repeat and never reach /dev or /proc.

#include "app/CommandLineArguments.h"
#include "app/FileFirmwareDescriptor.h"
#include "app/FileNotFoundBox.h"

#include "FuzzTarget.h"

#include <clocale>
#include <cstdlib>
#include <cuchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace
{
    namespace fs = std::filesystem;

    int boxesShown = 0;
    fs::path sandbox;

    void writeFile (const fs::path& path, const std::vector<char>& bytes)
    {
        std::ofstream (path, std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());
    }

    void removeSandbox()
    {
        std::error_code ignored;
        fs::remove_all (sandbox, ignored);
    }

    // The folder and what is in it: files that load, an empty one, one just above the size limit
    // (sparse, and never to be read), folders, and names with blanks, dots and quotation marks.
    // It lies beside the target's executable and is made afresh by every run, so that a run that
    // ends in a crash leaves no more than one behind.
    void makeSandbox()
    {
        sandbox = fs::read_symlink ("/proc/self/exe").parent_path() / "command-line-sandbox";
        removeSandbox();
        fs::create_directories (sandbox / "folder" / "inner folder.syx");
        std::atexit (removeSandbox);

        writeFile (sandbox / "firmware.syx", { '\xf0', '\x01', '\x02', '\xf7' });
        writeFile (sandbox / "with blanks.syx", { '\xf0', '\x7e', '\xf7' });
        writeFile (sandbox / "update.new.syx", { '\xf0', '\xf7' });
        writeFile (sandbox / "noextension", { '\x42' });
        writeFile (sandbox / "quote\"inside.syx", { '\xf0', '\x03', '\xf7' });
        writeFile (sandbox / "folder" / "inner.syx", { '\xf0', '\x04', '\xf7' });
        writeFile (sandbox / "empty.syx", {});
        writeFile (sandbox / "over the limit.syx", {});
        fs::resize_file (sandbox / "over the limit.syx", (std::uintmax_t) FileFirmwareDescriptor::maxFileSize + 1);

        fs::current_path (sandbox);
    }

    // Any path that the line can name starts with its first character that is neither white space
    // nor a quotation mark. Only relative paths without a way up stay inside the sandbox: not
    // those from the root, nor those from a home folder ("~").
    bool staysInSandbox (const std::string& line)
    {
        const auto first = line.find_first_not_of (" \t\n\r\v\f\"");
        return line.find ("..") == std::string::npos
                 && (first == std::string::npos || (line[first] != '/' && line[first] != '~'));
    }

    // The file that the line names: the trimmed line, or the text inside one pair of quotation
    // marks that encloses all of it, taken as a path the way JUCE takes one (a relative path from
    // the current folder, a separator at its end dropped, "." and ".." folded away).
    fs::path fileNamedBy (const juce::String& line)
    {
        const auto trimmed = line.trim();
        const auto inner = trimmed.substring (1, trimmed.length() - 1);
        const auto enclosed = trimmed.length() >= 2 && trimmed.startsWithChar ('"') && trimmed.endsWithChar ('"')
                                && ! inner.containsChar ('"');

        return juce::File (enclosed ? inner : trimmed).getFullPathName().toStdString();
    }

    // Decoded by the C library rather than by the code under test: false for overlong forms,
    // surrogates, values beyond U+10FFFF and cut-off sequences.
    bool isWellFormedUtf8 (const std::string& text)
    {
        std::mbstate_t state {};
        char32_t character = 0;

        for (size_t i = 0; i < text.size();)
        {
            const auto used = std::mbrtoc32 (&character, text.data() + i, text.size() - i, &state);

            if (used == 0 || used > text.size() - i)
                return false;

            i += used;
        }

        return true;
    }

    std::vector<char> contentOf (const fs::path& path)
    {
        std::ifstream stream (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
    }
}

// The only part of the window that the step from the command line reaches; the box's texts are the
// unit tests' business.
void showFileNotFoundBox()
{
    ++boxesShown;
}

extern "C" int LLVMFuzzerInitialize (int*, char***);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    makeSandbox();
    std::setlocale (LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // An argument holds no NUL.
    const std::string text (reinterpret_cast<const char*> (data), size);

    if (text.find ('\0') != std::string::npos || ! staysInSandbox (text))
        return -1;

    // As Talvion's entry hands the argument to JUCE, and JUCE makes the command line from it.
    const auto argument = makeWellFormedArgument (text.c_str());
    const juce::String commandLine (juce::CharPointer_UTF8 (argument.c_str()));
    boxesShown = 0;

    const auto firmware = FileFirmwareDescriptor::createFromCommandLine (commandLine);

    // An argument that is not well-formed UTF-8 names no file that can be opened.
    if (! isWellFormedUtf8 (text))
    {
        fuzzCheck (firmware == nullptr && boxesShown == 1,
                   "a line that is not well-formed text shows one box and leaves the built-in firmware");
        return 0;
    }

    // The outcomes: no file named; a file that becomes the firmware; a file that cannot (empty or
    // too large), silently; or nothing there (or a folder), with one box. A pair of quotation marks
    // with nothing between them names a file without a name, which is not there.
    const auto path = fileNamedBy (commandLine);
    std::error_code error;
    const auto isFile = ! path.empty() && fs::is_regular_file (path, error);
    const auto fileSize = isFile ? (juce::int64) fs::file_size (path, error) : 0;

    if (commandLine.trim().isEmpty() || (isFile && (fileSize == 0 || fileSize > FileFirmwareDescriptor::maxFileSize)))
    {
        fuzzCheck (firmware == nullptr && boxesShown == 0,
                   "no file, or one that cannot be read, leaves the built-in firmware and shows nothing");
    }
    else if (isFile)
    {
        fuzzCheck (firmware != nullptr && boxesShown == 0, "a readable file becomes the firmware and shows nothing");

        const auto content = contentOf (path);
        fuzzCheck (firmware->getSize() == (int) content.size()
                       && std::equal (content.begin(), content.end(), reinterpret_cast<const char*> (firmware->getData())),
                   "the firmware is the file's bytes");

        const auto fileName = path.filename().string();
        fuzzCheck (firmware->getName().toStdString() == fileName.substr (0, fileName.find_last_of ('.')),
                   "the firmware's name is the file's name without its extension");
        fuzzCheck (firmware->getVersion() == 0.0 && firmware->getBuild() == 0, "a file has no version and no build");
    }
    else
    {
        fuzzCheck (firmware == nullptr && boxesShown == 1,
                   "a path that names nothing, or a folder, shows one box and leaves the built-in firmware");
    }

    return 0;
}
