#pragma once
// Text values in the character set the file names in Specific Character Set
// (0008,0005), turned into UTF-8 by DCMTK's character-set support (which
// follows the DICOM rules for ISO 2022 escape sequences, and the delimiters
// of person names at which they reset).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarven::dicom {

class TextDecoder {
public:
    // The value of (0008,0005) as it stands in the file. A set the library
    // does not know gives a decoder that converts nothing but ASCII (which
    // reads the same in every set).
    explicit TextDecoder(std::string_view specificCharacterSet);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    bool active() const { return active_; }

    // The value in UTF-8, or nothing when it does not convert (the caller
    // then shows its bytes as before). Multi-valued texts keep their "\".
    std::optional<std::string> toUtf8(std::string_view bytes, bool personName) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool active_ = false;
};

// Text VRs whose values the character set applies to (the others are ASCII
// by definition: CS, DS, IS, UI, dates and times).
bool charsetVr(std::string_view vr);

} // namespace tarven::dicom
