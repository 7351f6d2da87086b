#include "dicom/anonymise.h"

#include <algorithm>

namespace tarven::dicom {

namespace {

bool startsWithItem(std::span<const std::uint8_t> input, const Element& el)
{
    if (el.valueSize < 4)
        return false;
    const std::uint8_t* b = input.data() + el.valueOffset;
    return el.bigEndian ? (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0xE0 && b[3] == 0x00)
                        : (b[0] == 0xFE && b[1] == 0xFF && b[2] == 0x00 && b[3] == 0xE0);
}

} // namespace

AnonymisedCopy anonymisedCopy(std::span<const std::uint8_t> input, std::int64_t outputSize, const Dictionary& dict)
{
    AnonymisedCopy out;
    out.bytes.assign(static_cast<std::size_t>(std::max<std::int64_t>(outputSize, 0)), 0);
    // Every byte that the walk passes, the pixel block and whatever follows
    // it are the original's: copy them all, then overwrite the patient values.
    const std::size_t common = std::min(out.bytes.size(), input.size());
    std::copy_n(input.begin(), common, out.bytes.begin());

    const std::int64_t dicm = findDicm(input);
    if (dicm < 0)
        return out;
    out.dicmFound = true;
    ElementWalker walker(input, dict, dicm + 4);
    while (auto el = walker.next()) {
        if (el->pixelData) {
            out.pixelOffset = el->end;
            break;
        }
        if (el->group != 0x0010 || el->vr == "SQ2" || el->valueSize <= 0)
            continue;
        // Of the binary VRs only UN can hold patient text (an element its
        // writer did not know). A UN value that begins with an item tag is an
        // encoded sequence: its bytes are structure and stay.
        if (el->fourByteBranch && (el->vr != "UN" || startsWithItem(input, *el)))
            continue;
        const auto size = static_cast<std::int64_t>(out.bytes.size());
        const std::int64_t from = std::min(el->valueOffset, size);
        const std::int64_t to = std::min(el->valueOffset + el->valueSize, size);
        std::fill(out.bytes.begin() + from, out.bytes.begin() + to, std::uint8_t{'1'});
        ++out.valuesReplaced;
    }
    out.syntax = walker.syntax();
    return out;
}

} // namespace tarven::dicom
