/*
 * Reads one uncompressed 16-bit DICOM CT slice into HU values and checks that several slices share
 * a grid. It also averages slices pixel by pixel and writes HU values back out as a CT DICOM file.
 * readSlice walks the elements up to the pixel data and keeps only a few image-pixel attributes
 * (group 0028). It then validates them and rescales each stored value. measureCtNoise and
 * meanImage both rely on checkSameGrid before they index slices in step.
 */
#include "ct/ctslice.h"

#include "common/errors.h"
#include "common/numeric.h"
#include "dicom/dictionary.h"
#include "dicom/samplewriter.h"
#include "dicom/walk.h"
#include "io/rawload.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tarven::ct {

namespace {

// DICOM text values are padded to even length with a space or a NUL. Those are dropped from the
// end, and only spaces from the start.
std::string trimValue(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ')
        ++b;
    return s.substr(b);
}

std::string fmt(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

} // namespace

Slice readSlice(std::span<const std::uint8_t> bytes, const std::string& name)
{
    // A negative result means no "DICM" marker. The element walk starts just past its four bytes.
    const std::int64_t dicm = dicom::findDicm(bytes);
    if (dicm < 0)
        throw Error(name + ": not a DICOM file (no \"DICM\" in the first 256 bytes)");
    dicom::ElementWalker walker(bytes, dicom::builtinDictionary(), dicm + 4);

    std::optional<int> rows, columns, bitsAllocated, representation;
    std::optional<std::string> spacing, slope, intercept;
    std::optional<dicom::Element> pixels;
    // The loop stops at the pixel data, so elements after it are never read.
    while (auto el = walker.next()) {
        if (el->pixelData) {
            pixels = el;
            break;
        }
        if (el->group != 0x0028 || el->fourByteBranch || el->valueSize <= 0)
            continue;
        const auto* b = bytes.data() + el->valueOffset;
        const auto us = [&]() -> int {
            if (el->valueSize < 2)
                throw Error(name + ": element (0028," + dicom::hex4(el->element) + ") is too short");
            // A 16-bit unsigned value in the element's own byte order.
            return el->bigEndian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        };
        const auto text = [&] {
            return trimValue(std::string(reinterpret_cast<const char*>(b), static_cast<std::size_t>(el->valueSize)));
        };
        switch (el->element) {
        case 0x0010: rows = us(); break;
        case 0x0011: columns = us(); break;
        case 0x0100: bitsAllocated = us(); break;
        case 0x0103: representation = us(); break;
        case 0x0030: spacing = text(); break;
        case 0x1052: intercept = text(); break;
        case 0x1053: slope = text(); break;
        default: break;
        }
    }
    if (!pixels)
        throw Error(name + ": no pixel data (7FE0,0010) found");
    if (pixels->length < 0)
        throw Error(name + ": the pixel data are compressed (encapsulated); only uncompressed slices are read");
    if (!rows || !columns || *rows <= 0 || *columns <= 0)
        throw Error(name + ": no rows or columns (0028,0010/0011)");
    // A missing Bits Allocated is taken as 16; any other value is refused, so *bitsAllocated is
    // set whenever the message is built.
    if (bitsAllocated.value_or(16) != 16)
        throw Error(name + ": " + std::to_string(*bitsAllocated) + " bits allocated; CT slices of 16 bits are read");
    if (!spacing)
        throw Error(name + ": no pixel spacing (0028,0030): frequencies in c/mm need it");

    Slice s;
    s.name = name;
    s.rows = *rows;
    s.columns = *columns;
    // The spacing is "row\column": the part before the backslash is dy, the part after is dx.
    const std::size_t bs = spacing->find('\\');
    if (bs == std::string::npos)
        throw Error(name + ": the pixel spacing (0028,0030) '" + *spacing + "' is not a pair of numbers");
    s.dy = parseFloat(spacing->substr(0, bs));
    s.dx = parseFloat(spacing->substr(bs + 1));
    // Written with ! so that a NaN from the parse is refused as well.
    if (!(s.dx > 0) || !(s.dy > 0))
        throw Error(name + ": the pixel spacing (0028,0030) '" + *spacing + "' is not positive");
    s.spacingSource = "Pixel Spacing (0028,0030)";
    s.slope = slope ? parseFloat(*slope) : 1.0;
    s.intercept = intercept ? parseFloat(*intercept) : 0.0;

    // In 64 bits because rows * columns can reach 65535^2, beyond an int.
    const std::int64_t count = std::int64_t{s.rows} * s.columns;
    const std::int64_t available = static_cast<std::int64_t>(bytes.size()) - pixels->end;
    // Both the bytes left in the file and the declared element length must hold two bytes per
    // pixel. A 512 x 512 slice needs 524288.
    if (available < 2 * count || (pixels->length < 2 * count))
        throw Error(name + ": the pixel data hold fewer than " + std::to_string(s.columns) + " x " +
                    std::to_string(s.rows) + " 16-bit values");
    // The pixel values start at pixels->end and are read big-endian if either the walker or the
    // transfer syntax says so.
    const bool big = walker.bigEndian() || walker.syntax() == dicom::Syntax::ExplicitBig;
    const bool isSigned = representation.value_or(0) == 1;
    s.hu.resize(static_cast<std::size_t>(count));
    const std::uint8_t* p = bytes.data() + pixels->end;
    for (std::int64_t i = 0; i < count; ++i, p += 2) {
        const auto w = static_cast<std::uint16_t>(big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
        // Pixel Representation 1 reinterprets the word as two's complement. With slope 1 and
        // intercept 0, stored 0xFC18 gives -1000 HU when signed and 64536 HU when unsigned.
        const double v = isSigned ? static_cast<double>(static_cast<std::int16_t>(w)) : static_cast<double>(w);
        s.hu[static_cast<std::size_t>(i)] = v * s.slope + s.intercept;
    }
    return s;
}

Slice readSliceFile(const std::string& path)
{
    // The path doubles as the slice's name in messages.
    const ByteBuffer bytes = readWholeFile(path);
    return readSlice(bytes, path);
}

void checkSameGrid(const std::vector<Slice>& slices)
{
    if (slices.empty())
        throw Error("no slice given");
    const Slice& a = slices.front();
    // Every slice is compared with the first one (the first with itself). The first mismatch
    // throws.
    for (const Slice& s : slices) {
        if (s.columns != a.columns || s.rows != a.rows)
            throw Error(s.name + ": " + std::to_string(s.columns) + " x " + std::to_string(s.rows) +
                        " pixels, but " + a.name + " has " + std::to_string(a.columns) + " x " +
                        std::to_string(a.rows) + ": the slices must share one grid");
        // Relative tolerance of 0.1 % of the first slice's spacing: at 0.5 mm, up to 0.0005 mm
        // apart passes.
        if (std::abs(s.dx - a.dx) > 1e-3 * a.dx || std::abs(s.dy - a.dy) > 1e-3 * a.dy)
            throw Error(s.name + ": pixel spacing " + fmt(s.dy) + " x " + fmt(s.dx) + " mm, but " + a.name + " has " +
                        fmt(a.dy) + " x " + fmt(a.dx) + " mm: the slices must share one grid");
    }
}

std::vector<double> meanImage(const std::vector<Slice>& slices)
{
    checkSameGrid(slices);
    // Indexing each slice by the first one's size is sound only because checkSameGrid has passed.
    std::vector<double> m(slices.front().hu.size(), 0.0);
    for (const Slice& s : slices)
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] += s.hu[i];
    for (double& v : m)
        v /= static_cast<double>(slices.size());
    return m;
}

std::vector<std::uint8_t> ctDicomBytes(const std::vector<double>& hu, int columns, int rows, double spacingMm,
                                       const std::string& description)
{
    // Rows and columns are 16-bit unsigned elements in DICOM, hence the 65535 limit.
    if (columns <= 0 || rows <= 0 || columns > 65535 || rows > 65535 ||
        hu.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
        throw Error("CT DICOM: the matrix does not match the values");
    dicom::SampleImage im;
    im.sopClassUid = "1.2.840.10008.5.1.4.1.1.2";
    im.instanceUid = "1.2.826.0.1.3680043.10.1071.2.1";
    im.modality = "CT";
    char fov[32];
    // Field of view across a row: 0.5 mm by 512 columns gives "256".
    std::snprintf(fov, sizeof fov, "%.6g", spacingMm * columns);
    // (0018,0050) is the slice thickness, set to 5 mm. The description is cut to 64 characters,
    // the limit of the LO value representation.
    im.texts = {{0x0008, 0x0070, "LO", "TARVEN phantom"},
                {0x0008, 0x103E, "LO", description.substr(0, 64)},
                {0x0010, 0x0010, "PN", "Phantom^CT"},
                {0x0018, 0x0050, "DS", "5"},
                {0x0018, 0x1100, "DS", fov}};
    im.columns = columns;
    im.rows = rows;
    char spacing[64];
    std::snprintf(spacing, sizeof spacing, "%.6g\\%.6g", spacingMm, spacingMm);
    im.pixelSpacing = spacing;
    im.windowCentre = "40";
    im.windowWidth = "400";
    im.rescaleIntercept = "-1024";
    im.rescaleSlope = "1";
    im.pixels.reserve(hu.size());
    for (double v : hu)
        im.pixels.push_back(static_cast<std::uint16_t>(std::clamp(std::nearbyint(v + 1024.0), 0.0, 65535.0)));
    return dicom::sampleDicomBytes(im);
}

} // namespace tarven::ct
