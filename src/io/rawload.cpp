#include "io/rawload.h"

#include "common/errors.h"
#include "common/numeric.h"
#include "io/file_descriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarven {

Matrix proposeMatrix(std::int64_t fileSize, std::int32_t bytesPerPixel)
{
    if (fileSize == 10040000)
        return {2000, 2510};
    if (fileSize == 15105150)
        return {2505, 3015};
    const double perPixel = bytesPerPixel > 0 ? bytesPerPixel : 1;
    const double n = roundEven(std::sqrt(std::max(0.0, static_cast<double>(fileSize) / perPixel)));
    std::int64_t g = 64;
    while (n >= static_cast<double>(g))
        g *= 2;
    return {g / 2, g / 2};
}

std::string matrixText(std::int64_t x, std::int64_t y) { return std::to_string(x) + " " + std::to_string(y); }

Matrix parseMatrixAnswer(std::string_view answer, std::int64_t fileSize, std::int32_t bytesPerPixel)
{
    if (auto blank = answer.find(' '); blank != std::string_view::npos)
        return {parseInt(answer.substr(0, blank)), parseInt(answer.substr(blank + 1))};
    Matrix m;
    m.x = m.y = parseInt(answer);
    const std::int64_t rowsInFile = intDiv(intDiv(fileSize, bytesPerPixel), m.x);
    if (m.y > rowsInFile)
        m.y = rowsInFile;
    return m;
}

std::int64_t rawHeader(std::int64_t fileSize, const Matrix& m, std::int32_t bytesPerPixel)
{
    return fileSize - m.x * m.y * bytesPerPixel;
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Transparent huge pages for a large buffer: its first touch then takes a
// page fault per 2 MB instead of per 4 KB (for 18 MB about nine instead of
// 4,400). The advice covers the buffer's own pages; large anonymous mappings
// start on a 2 MB boundary, so the first huge page holds the buffer's start.
// Only advice: where the system has no huge pages nothing changes.
void adviseHugePages(void* data, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + page - 1) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reads bytes [offset, offset + count) of the file; false on an error or
// when the file ends before them (it became shorter while it was read).
bool readRange(int fd, std::uint8_t* into, std::size_t offset, std::size_t count) noexcept
{
    while (count > 0) {
        const ssize_t n = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        offset += static_cast<std::size_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file's parts read side by side, each on a thread of its own but the
// first; a thread the system cannot start leaves its part to this one.
bool readParts(int fd, std::uint8_t* into, std::size_t size, unsigned cores)
{
    const std::vector<std::size_t> starts = readPartStarts(size, cores);
    std::array<bool, kMaxReadParts> ok{};
    const auto readPart = [&](std::size_t i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : size;
        ok[i] = readRange(fd, into + starts[i], starts[i], end - starts[i]);
    };
    std::array<bool, kMaxReadParts> started{};
    std::array<std::thread, kMaxReadParts> helpers;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        try {
            helpers[i] = std::thread(readPart, i);
            started[i] = true;
        } catch (const std::system_error&) {
        }
    }
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (!started[i])
            readPart(i);
    for (std::size_t i = 1; i < starts.size(); ++i)
        if (started[i])
            helpers[i].join();
    return std::all_of(ok.begin(), ok.begin() + static_cast<std::ptrdiff_t>(starts.size()), [](bool b) { return b; });
}

template <class Bytes>
void readWholeFileInto(const std::string& path, Bytes& into)
{
    FileDescriptor f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A folder, a device or a stream is no image file.
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        throwCannotOpen(path);
    const auto size = static_cast<std::size_t>(st.st_size);
    const bool fresh = into.capacity() < size;
    if (fresh) {
        // Not enough room: fresh storage (what into held is not needed).
        // A large file gets whole huge pages: the last one is not split
        // into small pages either.
        const std::size_t capacity =
            size >= 2 * kHugePage ? (size + kHugePage - 1) / kHugePage * kHugePage : size;
        Bytes fresh;
        fresh.reserve(capacity);
        if (size >= 2 * kHugePage)
            adviseHugePages(fresh.data(), capacity);
        into.swap(fresh);
    }
    // No byte is cleared: the read overwrites every one.
    into.resize(size);
    // Fresh storage is read in one: its pages are made as the read first
    // touches them, and threads making pages of one process side by side
    // were slower here (40 MB: 13 ms instead of 8 ms) than one alone.
    if (!readParts(f.fd, into.data(), size, fresh ? 1 : std::thread::hardware_concurrency()))
        throwCannotOpen(path);
}

} // namespace

std::vector<std::size_t> readPartStarts(std::size_t size, unsigned cores)
{
    // Copying from the system's file cache is bounded by one core's copying,
    // not by memory: an 18 MB file took 1.2 ms in one read and 0.8 ms in two
    // side by side on two cores. Parts of less than 4 MB gain less than a
    // thread costs to start; parts start on page boundaries.
    constexpr std::size_t kMinPart = std::size_t{4} << 20;
    constexpr std::size_t kPage = 4096;
    const std::size_t parts = std::clamp<std::size_t>(std::min<std::size_t>(cores, size / kMinPart), 1, kMaxReadParts);
    std::vector<std::size_t> starts(parts);
    for (std::size_t i = 1; i < parts; ++i)
        starts[i] = size / parts * i / kPage * kPage;
    return starts;
}

void readWholeFile(const std::string& path, ByteBuffer& into)
{
    readWholeFileInto(path, into);
}

void readWholeFile(const std::string& path, std::vector<std::uint8_t>& into)
{
    readWholeFileInto(path, into);
}

ByteBuffer readWholeFile(const std::string& path)
{
    ByteBuffer bytes;
    readWholeFile(path, bytes);
    return bytes;
}

} // namespace tarven
