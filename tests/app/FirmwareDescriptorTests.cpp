/*
 * Checks the two sources of the firmware: the image built into the program and a file named on the
 * command line. The built-in descriptor is checked against fixed values and against the three-byte
 * length field at the start of its image. The file descriptor is built inside a fixture that makes
 * a temporary folder and records each message box instead of showing it, so a test can see whether
 * a missing file was reported. Each file case builds a fresh descriptor and expects either the
 * file's bytes and name, or a null pointer with size 0.
 */
#include "app/BuiltInFirmwareDescriptor.h"
#include "app/FileFirmwareDescriptor.h"
#include "app/MessageBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

// The embedded array itself, so a test can compare its address with what the descriptor returns.
extern const unsigned char firmwareImage[BuiltInFirmwareDescriptor::imageSize];

namespace
{
    // One recorded message box, kept in the order in which the boxes were shown.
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
            // Sends every message box to the vector below, so a test can count and read the boxes
            // without a window appearing.
            setMessageBoxHandler ([this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
                                  {
                                      boxes.push_back ({ icon, title, message });
                                  });
        }

        void TearDown() override
        {
            // Takes away the lambda that holds this fixture's pointer before the fixture is
            // destroyed, then removes the folder and all that the test wrote into it.
            setMessageBoxHandler (nullptr);
            folder.deleteRecursively();
        }

        // This is only a name in the temporary folder; each test that needs the folder creates it
        // as a directory itself.
        juce::File folder { juce::File::createTempFile ("descriptor") };
        std::vector<ShownBox> boxes;
    };
}

TEST (BuiltInFirmwareDescriptor, DescribesTheEmbeddedImage)
{
    const BuiltInFirmwareDescriptor firmware;

    // Fixed expectations for the image that is built in; a different image changes them.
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
    // The first three bytes, most significant first, form a 24-bit length. For the bytes 00 00 08
    // the length is 8 and the first section spans (8 + 2) * 3 = 30 bytes. The check against the
    // size leaves room for a second section after it.
    const auto length = ((unsigned) bytes[0] << 16) | ((unsigned) bytes[1] << 8) | bytes[2];
    const auto sectionLength = (length + 2) * 3;

    EXPECT_GT (sectionLength, 0u);
    EXPECT_LT (sectionLength, (unsigned) firmware.getSize());
}

TEST_F (FileDescriptorTest, ReadsAWholeFile)
{
    ASSERT_TRUE (folder.createDirectory());
    // Ten bytes framed as one system-exclusive message, from 0xf0 to 0xf7, stored under a file
    // name that contains a blank.
    const juce::uint8 content[] = { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 0xf7 };
    const auto file = folder.getChildFile ("ten bytes.syx");
    ASSERT_TRUE (file.replaceWithData (content, sizeof (content)));

    const FileFirmwareDescriptor firmware (file.getFullPathName());

    ASSERT_NE (firmware.getData(), nullptr);
    EXPECT_EQ (firmware.getSize(), 10);
    EXPECT_EQ (std::vector<juce::uint8> (firmware.getData(), firmware.getData() + 10),
               std::vector<juce::uint8> (std::begin (content), std::end (content)));
    // The name is the file name without its extension.
    EXPECT_EQ (firmware.getName(), "ten bytes");
    // A file carries no version and no build, so both are zero.
    EXPECT_EQ (firmware.getVersion(), 0.0);
    EXPECT_EQ (firmware.getBuild(), 0);
    EXPECT_TRUE (boxes.empty());
}

TEST_F (FileDescriptorTest, NameDropsOnlyTheLastExtension)
{
    ASSERT_TRUE (folder.createDirectory());

    // Only the text after the last dot is dropped, so update.new.syx keeps update.new, and a name
    // with no dot stays whole.
    const std::pair<const char*, const char*> cases[] = {
        { "update.new.syx", "update.new" },
        { "firmware",       "firmware" },
        { "v4.syx",         "v4" },
    };

    for (const auto& [fileName, expectedName] : cases)
    {
        const auto file = folder.getChildFile (fileName);
        // Any content will do, because only the name is checked.
        ASSERT_TRUE (file.replaceWithText ("x"));
        EXPECT_EQ (FileFirmwareDescriptor (file.getFullPathName()).getName(), expectedName) << fileName;
    }
}

TEST_F (FileDescriptorTest, FilesThatCannotBecomeTheFirmware)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto empty = folder.getChildFile ("empty.syx");
    ASSERT_TRUE (empty.create());

    // Larger than a 32-bit size can describe; sparse, so it costs no disk.
    const auto huge = folder.getChildFile ("huge.syx");
    ASSERT_TRUE (huge.create());
    // The size is 2^31 + 5, which is 2,147,483,653 bytes, or 6 more than the largest signed 32-bit
    // value.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 0x80000000ull + 5);

    struct Case
    {
        const char* what;
        juce::String path;
        // True where the path names nothing that can be read as a file; the box then tells the
        // user that the built-in image will be used.
        bool showsFileNotFound;
    };

    // The quoted case shows that the quotes come off before the existence check: it names a file
    // that exists, so it fails only for being empty and shows no box.
    const Case cases[] = {
        { "missing",   folder.getChildFile ("missing.syx").getFullPathName(), true },
        { "directory", folder.getFullPathName(),                              true },
        { "quoted",    "\"" + empty.getFullPathName() + "\"",                 false },
        { "empty",     empty.getFullPathName(),                               false },
        { "oversized", huge.getFullPathName(),                                false },
    };

    for (const auto& c : cases)
    {
        // Each case counts only its own boxes.
        boxes.clear();
        const FileFirmwareDescriptor firmware (c.path);

        // Every case leaves no data and a size of 0, whatever the reason.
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

    // A pair of quotes is taken off only when one quote opens the path, one closes it and no other
    // quote lies between them. In every other case the text names no file and leads to the
    // not-found box, and so does a pair with nothing between the quotes.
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
