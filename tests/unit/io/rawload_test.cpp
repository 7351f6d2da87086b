#include "common/errors.h"
#include "io/rawload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace tarven;

TEST(ProposeMatrix, KnownSizesAndTheGuess)
{
    struct Case { std::int64_t size; int bpp; std::int64_t x, y; };
    const Case cases[] = {
        {526336, 2, 512, 512},     // 512 x 512 behind 2048 bytes
        {10040000, 2, 2000, 2510},
        {15105150, 2, 2505, 3015},
        {10040000, 1, 2000, 2510}, // the known sizes win in every mode
        {0, 2, 32, 32},
        {63 * 63 * 2, 2, 32, 32},
        {64 * 64 * 2, 2, 64, 64},
        {127 * 127 * 2, 2, 64, 64},
        {1023 * 1023 * 2, 2, 512, 512},
        {2048 * 2048 * 2, 2, 2048, 2048},
        {4095 * 4095 * 2, 2, 2048, 2048},
        {512 * 512, 1, 512, 512},
        {18000000, 2, 2048, 2048},
    };
    for (const auto& c : cases) {
        const Matrix m = proposeMatrix(c.size, c.bpp);
        EXPECT_EQ(m.x, c.x) << c.size;
        EXPECT_EQ(m.y, c.y) << c.size;
    }
}

TEST(ParseMatrixAnswer, TwoNumbersOrOne)
{
    EXPECT_EQ(parseMatrixAnswer("512 512", 526336, 2).y, 512);
    const Matrix cut = parseMatrixAnswer("1024", 1048576, 2); // rows cut to what the file holds
    EXPECT_EQ(cut.x, 1024);
    EXPECT_EQ(cut.y, 512);
    EXPECT_EQ(rawHeader(1048576, cut, 2), 0);
    const Matrix big = parseMatrixAnswer("600 400", 1000, 2); // taken as typed even if the file is small
    EXPECT_EQ(big.x, 600);
    EXPECT_EQ(big.y, 400);
    EXPECT_EQ(rawHeader(1000, big, 2), 1000 - 480000);
    EXPECT_EQ(rawHeader(526336, {512, 512}, 2), 2048);
    const Matrix second = parseMatrixAnswer("256  256", 200000, 2); // everything after the first blank
    EXPECT_EQ(second.y, 256);
}

TEST(ParseMatrixAnswer, BadAnswersRaiseTheFrameworkErrors)
{
    struct Case { const char* answer; const char* message; };
    const Case cases[] = {
        {"abc", "'abc' は整数ではありません"},
        {"512 x", "'x' は整数ではありません"},
        {" 512", "'' は整数ではありません"}, // the text before the first blank
        {"", "'' は整数ではありません"},
        {"0", "ゼロによる除算"},
    };
    for (const auto& c : cases) {
        try {
            parseMatrixAnswer(c.answer, 1000, 2);
            ADD_FAILURE() << c.answer;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ReadWholeFile, ReadsEveryByteOrNamesTheFile)
{
    const auto dir = std::filesystem::temp_directory_path() / "tarven_rawload_test";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "three.raw").string();
    {
        std::ofstream(path, std::ios::binary) << std::string("\x01\x00\xFF", 3);
    }
    EXPECT_EQ(readWholeFile(path), (ByteBuffer{1, 0, 255}));
    const auto empty = (dir / "empty.raw").string();
    std::ofstream(empty, std::ios::binary).close();
    EXPECT_TRUE(readWholeFile(empty).empty());
    const auto missing = (dir / "missing.raw").string();
    try {
        readWholeFile(missing);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + missing + " は開けません");
    }
    EXPECT_THROW(readWholeFile(dir.string()), FileError); // a folder is no image
}

// Reading into a buffer that is kept from load to load: every size gives
// exactly the file, a file no larger than the buffer reuses its storage, and a
// failure leaves no half-read file passing for a whole one.
TEST(ReadWholeFile, IntoAReusedBufferEverySizeIsTheFile)
{
    const auto dir = std::filesystem::temp_directory_path() / "tarven_rawload_reuse";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, std::size_t size) {
        ByteBuffer b(size);
        for (std::size_t i = 0; i < size; ++i)
            b[i] = static_cast<std::uint8_t>((i * 7 + 3) ^ (i >> 12)); // a part read to the wrong page shows
        const auto p = (dir / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(size));
        return std::pair{p, b};
    };
    // Above a huge page; read again into the kept storage, it is read in
    // parts side by side where the machine has two cores.
    const auto [big, bigBytes] = write("big.raw", (9u << 20) + 4097);
    const auto [small, smallBytes] = write("small.raw", 1000);
    const auto [empty, emptyBytes] = write("empty.raw", 0);

    ByteBuffer buffer;
    readWholeFile(big, buffer);
    EXPECT_EQ(buffer, bigBytes);
    const std::uint8_t* storage = buffer.data();
    readWholeFile(small, buffer);
    EXPECT_EQ(buffer, smallBytes);
    EXPECT_EQ(buffer.data(), storage); // the same storage, no fresh pages
    readWholeFile(big, buffer);
    EXPECT_EQ(buffer, bigBytes); // grown back within the capacity: the bytes past the small file are the file's
    EXPECT_EQ(buffer.data(), storage);
    readWholeFile(empty, buffer);
    EXPECT_TRUE(buffer.empty());
    EXPECT_THROW(readWholeFile((dir / "missing.raw").string(), buffer), FileError);
    EXPECT_THROW(readWholeFile(dir.string(), buffer), FileError);
    std::filesystem::remove_all(dir);
}

// A large file is read in parts side by side: the parts cover the file in
// order from its first byte, start on pages, are no smaller than 4 MB (a thread
// costs more than a smaller part gains) and number one per core, at most four.
TEST(ReadWholeFile, PartsReadSideBySide)
{
    constexpr std::size_t MB = std::size_t{1} << 20;
    const struct {
        std::size_t size;
        unsigned cores;
        std::vector<std::size_t> starts;
    } cases[] = {
        {0, 2, {0}},
        {8 * MB - 1, 2, {0}},                         // under two parts of 4 MB
        {8 * MB, 2, {0, 4 * MB}},
        {9 * MB + 4097, 2, {0, 9 * MB / 2}},          // the middle rounded down to a page
        {100 * MB, 0, {0}},                           // the system could not say how many cores
        {100 * MB, 1, {0}},
        {100 * MB, 3, {0, 34951168, 69902336}},
        {100 * MB, 64, {0, 25 * MB, 50 * MB, 75 * MB}}, // at most four
    };
    for (const auto& c : cases)
        EXPECT_EQ(readPartStarts(c.size, c.cores), c.starts) << c.size << " bytes, " << c.cores << " cores";
}
