/*
 * Builds a DICOM Part 10 file in memory and can write it to disk. Small helpers append
 * little-endian 16-bit words, explicit-VR elements and even-padded texts to a byte vector.
 * sampleDicomBytes checks the matrix, builds the meta group in its own buffer so that its length
 * can be written ahead of it, and then appends the data set and the pixels. writeSampleDicom
 * builds all bytes before it opens the file.
 */
#include "dicom/samplewriter.h"

#include "common/errors.h"

#include <cstdio>
#include <string_view>

namespace tarven::dicom {

namespace {

// Only the low 16 bits are kept, low byte first: 0x1234 becomes 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void element(std::vector<std::uint8_t>& out, std::uint16_t group, std::uint16_t elem, std::string_view vr,
             const std::vector<std::uint8_t>& value)
{
    put16(out, group);
    put16(out, elem);
    // vr needs at least two characters; only the first two are written.
    out.push_back(static_cast<std::uint8_t>(vr[0]));
    out.push_back(static_cast<std::uint8_t>(vr[1]));
    if (vr == "OB" || vr == "OW") { // reserved bytes, then a 32-bit length
        put16(out, 0);
        // The 32-bit length goes as two little-endian halves: a size of 0x12345 gives 45 23 01 00.
        put16(out, static_cast<std::uint32_t>(value.size() & 0xFFFF));
        put16(out, static_cast<std::uint32_t>(value.size() >> 16));
    } else {
        put16(out, static_cast<std::uint32_t>(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
}

void text(std::vector<std::uint8_t>& out, std::uint16_t group, std::uint16_t elem, std::string_view vr,
          std::string_view s)
{
    std::vector<std::uint8_t> v(s.begin(), s.end());
    // Every value must have even length: "CT" stays 2 bytes, while "1.2.3" becomes 6 bytes.
    if (v.size() % 2)
        v.push_back(vr == "UI" ? 0 : ' ');
    element(out, group, elem, vr, v);
}

// Values above 65535 lose their high bits in put16.
void us(std::vector<std::uint8_t>& out, std::uint16_t group, std::uint16_t elem, std::uint32_t value)
{
    std::vector<std::uint8_t> v;
    put16(v, value);
    element(out, group, elem, "US", v);
}

} // namespace

std::vector<std::uint8_t> sampleDicomBytes(const SampleImage& im)
{
    // Both sizes must fit a US value, and a 4 x 3 matrix needs exactly 12 pixel values.
    if (im.columns <= 0 || im.rows <= 0 || im.columns > 65535 || im.rows > 65535 ||
        im.pixels.size() != static_cast<std::size_t>(im.columns) * static_cast<std::size_t>(im.rows))
        throw Error("sample DICOM: the matrix " + std::to_string(im.columns) + " x " + std::to_string(im.rows) +
                    " does not match the " + std::to_string(im.pixels.size()) + " pixel values");
    // out starts with the 128-byte zero preamble, ahead of "DICM".
    std::vector<std::uint8_t> meta, out(128, 0);
    element(meta, 0x0002, 0x0001, "OB", {0, 1});
    text(meta, 0x0002, 0x0002, "UI", im.sopClassUid);
    text(meta, 0x0002, 0x0003, "UI", im.instanceUid);
    // walk.cpp's syntaxOfUid reads this UID as ExplicitLittle, which matches how every element
    // here is encoded.
    text(meta, 0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
    text(meta, 0x0002, 0x0012, "UI", "1.2.826.0.1.3680043.10.1071");
    if (im.implementationVersion)
        text(meta, 0x0002, 0x0013, "SH", "TARVEN_SAMPLE");
    for (char c : std::string_view("DICM"))
        out.push_back(static_cast<std::uint8_t>(c));
    // (0002,0000) must come first but holds the size of the rest of the group, so the group is
    // built before its length is known.
    const auto groupLength = static_cast<std::uint32_t>(meta.size());
    std::vector<std::uint8_t> ul;
    put16(ul, groupLength & 0xFFFF);
    put16(ul, groupLength >> 16);
    element(out, 0x0002, 0x0000, "UL", ul);
    out.insert(out.end(), meta.begin(), meta.end());

    text(out, 0x0008, 0x0016, "UI", im.sopClassUid);
    text(out, 0x0008, 0x0018, "UI", im.instanceUid);
    text(out, 0x0008, 0x0060, "CS", im.modality);
    // The texts are written in the order given, with no sorting.
    for (const SampleText& t : im.texts)
        text(out, t.group, t.element, t.vr, t.value);
    us(out, 0x0028, 0x0002, 1);
    text(out, 0x0028, 0x0004, "CS", "MONOCHROME2");
    us(out, 0x0028, 0x0010, static_cast<std::uint32_t>(im.rows));
    us(out, 0x0028, 0x0011, static_cast<std::uint32_t>(im.columns));
    text(out, 0x0028, 0x0030, "DS", im.pixelSpacing);
    us(out, 0x0028, 0x0100, 16);
    us(out, 0x0028, 0x0101, 16);
    us(out, 0x0028, 0x0102, 15);
    us(out, 0x0028, 0x0103, im.signedPixels ? 1 : 0);
    if (!im.windowCentre.empty())
        text(out, 0x0028, 0x1050, "DS", im.windowCentre);
    if (!im.windowWidth.empty())
        text(out, 0x0028, 0x1051, "DS", im.windowWidth);
    if (!im.rescaleIntercept.empty())
        text(out, 0x0028, 0x1052, "DS", im.rescaleIntercept);
    if (!im.rescaleSlope.empty())
        text(out, 0x0028, 0x1053, "DS", im.rescaleSlope);
    std::vector<std::uint8_t> px;
    px.reserve(im.pixels.size() * 2);
    for (std::uint16_t v : im.pixels)
        put16(px, v);
    // Pixel data comes last, and ElementWalker stops its walk at this tag.
    element(out, 0x7FE0, 0x0010, "OW", px);
    return out;
}

bool writeSampleDicom(const std::string& path, const SampleImage& image)
{
    // Built before fopen, so a mismatch throws without creating a file.
    const std::vector<std::uint8_t> bytes = sampleDicomBytes(image);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked as well, because buffered bytes can fail to reach the file at close;
    // either failure removes the partial file.
    const bool ok = std::fclose(f) == 0 && written;
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

} // namespace tarven::dicom
