#include "common/errors.h"
#include "io/filebytes.h"
#include "io/rawload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace tarven;

namespace {

// A folder of the running test's own: the tests run side by side, and each
// removes its folder at the end.
struct Folder {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (std::string("tarven_filebytes_") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() { std::filesystem::create_directories(dir); }
    ~Folder() { std::filesystem::remove_all(dir); }
    std::string write(const char* name, std::size_t size) const
    {
        std::vector<char> b(size);
        for (std::size_t i = 0; i < size; ++i)
            b[i] = static_cast<char>(i * 7 + 3);
        const auto p = (dir / name).string();
        std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(size));
        return p;
    }
};

bool sameBytes(const FileBytes& a, const ByteBuffer& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

// A mapped file reads as the file; each change the DICOM load makes (a cut,
// an appended frame, a replaced data set) gives what a read buffer given the
// same change holds, and the file on disk is never touched.
TEST(FileBytes, MappedBytesChangeAsAReadBufferDoes)
{
    const Folder f;
    const std::string path = f.write("image.raw", 70000);
    const ByteBuffer file = readWholeFile(path);

    FileBytes bytes = FileBytes::open(path);
    EXPECT_TRUE(bytes.mapped());
    EXPECT_TRUE(sameBytes(bytes, file));

    bytes.resize(60000); // a cut keeps the mapping
    EXPECT_TRUE(bytes.mapped());
    ByteBuffer expected(file.begin(), file.begin() + 60000);
    EXPECT_TRUE(sameBytes(bytes, expected));

    bytes.resize(60010, 0); // padding before an appended frame: the bytes become the program's own
    EXPECT_FALSE(bytes.mapped());
    expected.resize(60010, 0);
    const std::vector<std::uint8_t> frame{9, 8, 7};
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_TRUE(sameBytes(bytes, expected));

    FileBytes moved = std::move(bytes);
    EXPECT_TRUE(sameBytes(moved, expected));
    EXPECT_TRUE(bytes.empty()); // NOLINT(bugprone-use-after-move): a moved-from value is empty

    FileBytes replaced = FileBytes::open(path);
    replaced.assign(frame.begin(), frame.end()); // an inflated data set
    EXPECT_FALSE(replaced.mapped());
    EXPECT_TRUE(sameBytes(replaced, ByteBuffer(frame.begin(), frame.end())));
    EXPECT_EQ(readWholeFile(path), file);
}

// What cannot be mapped is read, with the reader's own messages.
TEST(FileBytes, WhatCannotBeMappedIsReadOrRefused)
{
    const Folder f;
    const std::string empty = f.write("empty.raw", 0);
    EXPECT_TRUE(FileBytes::open(empty).empty());
    const std::string missing = (f.dir / "missing.raw").string();
    try {
        (void)FileBytes::open(missing);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + missing + " は開けません");
    }
    EXPECT_THROW((void)FileBytes::open(f.dir.string()), FileError); // a folder is no image
    EXPECT_THROW((void)FileBytes::open("/dev/zero"), FileError);    // nor a device
}

// A file made shorter by another program while it is mapped: reading a page
// that is gone ends the program with a message, not a crash.
TEST(FileBytesDeathTest, AFileCutShortWhileMappedEndsWithAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Folder f;
    const std::string path = f.write("cut.raw", 3 * 65536);
    EXPECT_EXIT(
        {
            guardMappedFiles("tarven-test");
            const FileBytes bytes = FileBytes::open(path);
            if (::truncate(path.c_str(), 0) != 0)
                std::_Exit(3);
            volatile std::uint8_t last = bytes[bytes.size() - 1];
            (void)last;
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "tarven-test: the file changed while it was read");
}
