#include "io/filebytes.h"

#include "common/errors.h"
#include "io/file_descriptor.h"
#include "io/rawload.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarven {

namespace {

// The mappings alive now, for the fault handler: a few slots of start and
// length, written before a mapping is used and cleared before it goes.
struct MappedRange {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
};
std::array<MappedRange, 8> liveMappings;

void remember(const void* start, std::size_t length)
{
    for (MappedRange& r : liveMappings) {
        std::uintptr_t expected = 0;
        if (r.start.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(start))) {
            r.length.store(length);
            return;
        }
    }
    // More mappings than slots: the handler does not know this one; a fault
    // in it stays the system's (the program does not hold that many files).
}

void forget(const void* start)
{
    for (MappedRange& r : liveMappings)
        if (r.start.load() == reinterpret_cast<std::uintptr_t>(start)) {
            r.length.store(0);
            r.start.store(0);
            return;
        }
}

bool insideMapping(const void* address)
{
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    for (const MappedRange& r : liveMappings) {
        const std::uintptr_t s = r.start.load();
        if (s != 0 && a >= s && a - s < r.length.load())
            return true;
    }
    return false;
}

const char* guardedProgram = "tarven";

extern "C" void onBusError(int sig, siginfo_t* info, void*)
{
    if (info && insideMapping(info->si_addr)) {
        // Only async-signal-safe calls here.
        const char* tail = ": the file changed while it was read (it became shorter); nothing was written from it.\n";
        (void)!::write(STDERR_FILENO, guardedProgram, std::strlen(guardedProgram));
        (void)!::write(STDERR_FILENO, tail, std::strlen(tail));
        ::_exit(1);
    }
    // Not ours: the default action on return, when the access faults again.
    ::signal(sig, SIG_DFL);
}

} // namespace

void guardMappedFiles(const char* program)
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    guardedProgram = program;
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

FileBytes::FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    owned_ = std::move(other.owned_);
    map_ = std::exchange(other.map_, nullptr);
    mapLength_ = std::exchange(other.mapLength_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    if (!map_)
        view();
    other.view();
    return *this;
}

FileBytes::~FileBytes() { release(); }

FileBytes FileBytes::open(const std::string& path)
{
    FileDescriptor f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A folder, a device or a stream is no image file; those the reader
    // turns down with its own message.
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return FileBytes(readWholeFile(path));
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, f.fd, 0);
    if (map == MAP_FAILED) // a file system that cannot map: read it
        return FileBytes(readWholeFile(path));
    FileBytes bytes;
    bytes.map_ = map;
    bytes.mapLength_ = size;
    bytes.data_ = static_cast<const std::uint8_t*>(map);
    bytes.size_ = size;
    remember(map, size);
    return bytes;
}

ByteBuffer& FileBytes::own()
{
    if (map_) {
        ByteBuffer copy(data_, data_ + size_);
        release();
        owned_ = std::move(copy);
        view();
    }
    return owned_;
}

void FileBytes::resize(std::size_t n)
{
    if (map_ && n <= size_) { // a cut needs no copy: the view ends earlier
        size_ = n;
        return;
    }
    own().resize(n);
    view();
}

void FileBytes::resize(std::size_t n, std::uint8_t value)
{
    if (map_ && n <= size_) {
        size_ = n;
        return;
    }
    own().resize(n, value);
    view();
}

void FileBytes::view()
{
    data_ = owned_.data();
    size_ = owned_.size();
}

void FileBytes::release()
{
    if (!map_)
        return;
    forget(map_);
    ::munmap(map_, mapLength_);
    map_ = nullptr;
    mapLength_ = 0;
    data_ = nullptr;
    size_ = 0;
}

} // namespace tarven
