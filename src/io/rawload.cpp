#include "io/rawload.h"

#include "common/errors.h"
#include "common/numeric.h"

#include <cerrno>
#include <cmath>
#include <cstdint>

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

// Transparent huge pages for the 2 MB-aligned part of a large buffer: the
// first touch of 18 MB then takes about nine page faults instead of 4,400.
// Only advice: where the system has no huge pages nothing changes.
void adviseHugePages(void* data, std::size_t size)
{
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

void readWholeFile(const std::string& path, std::vector<std::uint8_t>& into)
{
    FileDescriptor f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A folder, a device or a stream is no image file.
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        throwCannotOpen(path);
    const auto size = static_cast<std::size_t>(st.st_size);
    if (into.capacity() < size) {
        // Not enough room: fresh storage (what into held is not needed).
        std::vector<std::uint8_t> fresh;
        fresh.reserve(size);
        adviseHugePages(fresh.data(), size);
        into.swap(fresh);
    }
    // Within the capacity a smaller size only shortens the vector; only
    // bytes beyond the old size are cleared before the read overwrites them.
    into.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(f.fd, into.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // an error, or the file became shorter while it was read
            throwCannotOpen(path);
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> readWholeFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    readWholeFile(path, bytes);
    return bytes;
}

} // namespace tarven
