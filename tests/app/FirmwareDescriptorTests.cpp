#include "app/BuiltInFirmwareDescriptor.h"
#include "app/CommandLineArguments.h"
#include "app/FileFirmwareDescriptor.h"
#include "app/MessageBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

extern const unsigned char firmwareImage[BuiltInFirmwareDescriptor::imageSize];

namespace
{
    struct ShownBox
    {
        juce::MessageBoxIconType icon;
        juce::String title, message;
    };

    class FileDescriptorTest  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setMessageBoxHandler ([this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
                                  {
                                      boxes.push_back ({ icon, title, message });
                                  });
        }

        void TearDown() override
        {
            setMessageBoxHandler (nullptr);
            folder.deleteRecursively();
        }

        juce::File folder { juce::File::createTempFile ("descriptor") };
        std::vector<ShownBox> boxes;
    };
}

TEST (BuiltInFirmwareDescriptor, DescribesTheEmbeddedImage)
{
    const BuiltInFirmwareDescriptor firmware;

    EXPECT_EQ (firmware.getSize(), 503880);
    EXPECT_EQ (firmware.getData(), firmwareImage) << "the image must be referenced, never copied";
    EXPECT_DOUBLE_EQ (firmware.getVersion(), 4.02);
    EXPECT_EQ (juce::String (firmware.getVersion(), 2), "4.02");
    EXPECT_EQ (firmware.getBuild(), 1737);
    EXPECT_EQ (firmware.getName(), "VarnetMidi");
}

TEST (BuiltInFirmwareDescriptor, LengthFieldGivesTwoNonEmptySections)
{
    const BuiltInFirmwareDescriptor firmware;
    const auto* bytes = firmware.getData();
    const auto length = ((unsigned) bytes[0] << 16) | ((unsigned) bytes[1] << 8) | bytes[2];
    const auto sectionLength = (length + 2) * 3;

    EXPECT_GT (sectionLength, 0u);
    EXPECT_LT (sectionLength, (unsigned) firmware.getSize());
}

TEST_F (FileDescriptorTest, ReadsAWholeFile)
{
    ASSERT_TRUE (folder.createDirectory());
    const juce::uint8 content[] = { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 0xf7 };
    const auto file = folder.getChildFile ("ten bytes.syx");
    ASSERT_TRUE (file.replaceWithData (content, sizeof (content)));

    const FileFirmwareDescriptor firmware (file.getFullPathName());

    ASSERT_NE (firmware.getData(), nullptr);
    EXPECT_EQ (firmware.getSize(), 10);
    EXPECT_EQ (std::vector<juce::uint8> (firmware.getData(), firmware.getData() + 10),
               std::vector<juce::uint8> (std::begin (content), std::end (content)));
    EXPECT_EQ (firmware.getName(), "ten bytes");
    EXPECT_EQ (firmware.getVersion(), 0.0);
    EXPECT_EQ (firmware.getBuild(), 0);
    EXPECT_TRUE (boxes.empty());
}

TEST_F (FileDescriptorTest, NameDropsOnlyTheLastExtension)
{
    ASSERT_TRUE (folder.createDirectory());

    const std::pair<const char*, const char*> cases[] = {
        { "update.new.syx", "update.new" },
        { "firmware",       "firmware" },
        { "v4.syx",         "v4" },
    };

    for (const auto& [fileName, expectedName] : cases)
    {
        const auto file = folder.getChildFile (fileName);
        ASSERT_TRUE (file.replaceWithText ("x"));
        EXPECT_EQ (FileFirmwareDescriptor (file.getFullPathName()).getName(), expectedName) << fileName;
    }
}

TEST_F (FileDescriptorTest, FilesThatCannotBecomeTheFirmware)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto empty = folder.getChildFile ("empty.syx");
    ASSERT_TRUE (empty.create());

    // Sparse files, so that they cost no disk: one just above the largest accepted size, one
    // larger than a 32-bit size can describe, and one of 3 GB.
    const auto sparseFile = [this] (const char* fileName, std::uintmax_t fileSize)
    {
        const auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (file.create());
        std::filesystem::resize_file (file.getFullPathName().toStdString(), fileSize);
        return file;
    };

    const auto justAbove = sparseFile ("just above.syx", FileFirmwareDescriptor::maxFileSize + 1);
    const auto huge = sparseFile ("huge.syx", 0x80000000ull + 5);
    const auto threeGigabytes = sparseFile ("three gigabytes.syx", 3000000000ull);

    struct Case
    {
        const char* what;
        juce::String path;
        bool showsFileNotFound;
    };

    const Case cases[] = {
        { "missing",           folder.getChildFile ("missing.syx").getFullPathName(), true },
        { "directory",         folder.getFullPathName(),                              true },
        { "quoted",            "\"" + empty.getFullPathName() + "\"",                 false },
        { "empty",             empty.getFullPathName(),                               false },
        { "justAboveTheLimit", justAbove.getFullPathName(),                           false },
        { "oversized",         huge.getFullPathName(),                                false },
        { "threeGigabytes",    threeGigabytes.getFullPathName(),                      false },
    };

    for (const auto& c : cases)
    {
        boxes.clear();
        const FileFirmwareDescriptor firmware (c.path);

        EXPECT_EQ (firmware.getData(), nullptr) << c.what;
        EXPECT_EQ (firmware.getSize(), 0) << c.what;

        if (c.showsFileNotFound)
        {
            ASSERT_EQ (boxes.size(), 1u) << c.what;
            EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::NoIcon);
            EXPECT_EQ (boxes[0].title, "File not found");
            EXPECT_EQ (boxes[0].message, "A firmware file was specified, but it could not be found.\n"
                                         " The application will use the build-in firmware version.");
        }
        else
        {
            EXPECT_TRUE (boxes.empty()) << c.what;
        }
    }
}

TEST_F (FileDescriptorTest, AFileOfTheLargestAcceptedSizeIsReadWhole)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("at the limit.syx");
    ASSERT_TRUE (file.create());
    std::filesystem::resize_file (file.getFullPathName().toStdString(), FileFirmwareDescriptor::maxFileSize);

    const FileFirmwareDescriptor firmware (file.getFullPathName());

    ASSERT_NE (firmware.getData(), nullptr);
    EXPECT_EQ (firmware.getSize(), FileFirmwareDescriptor::maxFileSize);
    EXPECT_TRUE (boxes.empty());
}

TEST_F (FileDescriptorTest, OnePairOfQuotesAroundTheWholePathIsTakenOff)
{
    ASSERT_TRUE (folder.createDirectory());
    const juce::uint8 content[] = { 0xf0, 0x7e, 0xf7 };
    const auto file = folder.getChildFile ("with blanks.syx");
    ASSERT_TRUE (file.replaceWithData (content, sizeof (content)));
    const auto path = file.getFullPathName();

    struct Case
    {
        const char* what;
        juce::String commandLine;
        bool loads;
    };

    const Case cases[] = {
        { "quoted",                 "\"" + path + "\"",                  true },
        { "bare",                   path,                                true },
        { "opening quote only",     "\"" + path,                         false },
        { "closing quote only",     path + "\"",                         false },
        { "a quote inside",         "\"" + path + "\"\"",                false },
        { "two quoted arguments",   "\"" + path + "\" \"" + path + "\"", false },
        { "nothing between quotes", "\"\"",                              false },
        { "a lone quote",           "\"",                                false },
    };

    for (const auto& c : cases)
    {
        boxes.clear();
        const FileFirmwareDescriptor firmware (c.commandLine);

        if (c.loads)
        {
            ASSERT_NE (firmware.getData(), nullptr) << c.what;
            EXPECT_EQ (firmware.getSize(), 3) << c.what;
            EXPECT_EQ (firmware.getName(), "with blanks") << c.what;
            EXPECT_TRUE (boxes.empty()) << c.what;
        }
        else
        {
            EXPECT_EQ (firmware.getData(), nullptr) << c.what;
            ASSERT_EQ (boxes.size(), 1u) << c.what;
            EXPECT_EQ (boxes[0].title, "File not found") << c.what;
        }
    }
}

TEST (CommandLineArguments, EveryByteThatBeginsNoWellFormedSequenceBecomesAReplacementCharacter)
{
    const std::string replaced = "\xef\xbf\xbd";

    struct Case
    {
        const char* what;
        std::string argument, expected;
    };

    const Case cases[] = {
        { "plain",           "C:\\Firmware\\v4.syx",            "C:\\Firmware\\v4.syx" },
        { "well formed",     "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac" },
        { "four bytes",      "\xf0\x9d\x84\x9e",                "\xf0\x9d\x84\x9e" },
        { "overlong NUL",    "a\xc0\x80" "b",                   "a" + replaced + replaced + "b" },
        { "overlong slash",  "\xe0\x80\xaf",                    replaced + replaced + replaced },
        { "cut off",         "x\xe2\x82",                       "x" + replaced + replaced },
        { "surrogate",       "\xed\xa0\x80",                    replaced + replaced + replaced },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80",                replaced + replaced + replaced + replaced },
        { "Latin-1",         "caf\xe9.syx",                     "caf" + replaced + ".syx" },
        { "stray",           "\x80",                            replaced },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeWellFormedArgument (c.argument.c_str()), c.expected) << c.what;
}

// Arguments that JUCE, without the replacement, turned into strings whose copies overran their
// buffers while the path was taken apart. They name files that are not there.
TEST_F (FileDescriptorTest, MalformedArgumentsNameAFileThatIsNotThere)
{
    const char* const arguments[] = {
        "\xc0\xa0~#/\xc0\x80////\\]/",
        ".w2w{W///y,.y2w]\\]/\xc0\x80/~w///",
    };

    for (const auto* argument : arguments)
    {
        boxes.clear();
        const juce::String commandLine (juce::CharPointer_UTF8 (makeWellFormedArgument (argument).c_str()));

        EXPECT_EQ (FileFirmwareDescriptor::createFromCommandLine (commandLine), nullptr) << argument;
        ASSERT_EQ (boxes.size(), 1u) << argument;
        EXPECT_EQ (boxes[0].title, "File not found");
    }
}
