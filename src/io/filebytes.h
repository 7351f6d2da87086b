#pragma once
// A whole file's bytes for a program that mostly reads them: mapped from the
// system's file cache where it can be (no copy of 18 MB, no fresh pages to
// clear, only the pages that are looked at are touched), read into memory of
// its own otherwise. The first change (an inflated data set, a converted
// frame appended, a cut) makes the bytes the program's own: a copy of the
// mapping, which is then let go.
//
// A file that another program makes shorter while it is mapped would take its
// pages away; reading one of them then stops the program with a message that
// says so (see guardMappedFiles), never with a crash.
#include "common/bytebuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarven {

class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(ByteBuffer owned) : owned_(std::move(owned)) { view(); }
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // The whole file, or FileError "ファイル <name> は開けません" as readWholeFile.
    static FileBytes open(const std::string& path);

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool mapped() const { return map_ != nullptr; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }
    operator std::span<const std::uint8_t>() const { return {data_, size_}; }

    // The bytes as the program's own, copied from the mapping the first time.
    ByteBuffer& own();

    // The changes the DICOM load makes, as a vector of bytes takes them.
    template <class It>
    void assign(It first, It last)
    {
        ByteBuffer replaced(first, last);
        release();
        owned_ = std::move(replaced);
        view();
    }
    void resize(std::size_t n);
    void resize(std::size_t n, std::uint8_t value);
    // Appends [first, last); only the end is a place to insert.
    template <class It>
    void insert(const std::uint8_t* atEnd, It first, It last)
    {
        (void)atEnd;
        own().insert(owned_.end(), first, last);
        view();
    }

private:
    void view();    // data_ and size_ of the owned bytes
    void release(); // lets the mapping go
    ByteBuffer owned_;
    void* map_ = nullptr;
    std::size_t mapLength_ = 0;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Installs, once, the handler that turns a read of a mapped file's page that
// is gone (the file was made shorter meanwhile) into the message "<program>:
// the file changed while it was read (it became shorter); nothing was written
// from it." and exit status 1. A fault anywhere else stays what it was.
void guardMappedFiles(const char* program);

} // namespace tarven
