/*
 * Reads the elements that describe a DICOM image's pixels and turns one frame into the 16-bit
 * signed words the viewer's readers take. readPixelModule walks the top-level elements once, stops
 * at the pixel data, and fills the PixelModule that prepareFrame then works from. prepareFrame
 * either leaves a 16-bit grey frame in the file, setting header to its offset, or builds
 * little-endian words that the caller places at appendedOffset. When prepareFrame reports an
 * unsignedShift, applyUnsignedShift moves the intercept and level texts to match, and
 * summaryAdditions writes lines that say what was done. chooseSpacing is separate and picks the
 * first usable pixel spacing from a fixed list of elements.
 */
#include "dicom/pixelframe.h"

#include "common/errors.h"
#include "common/numeric.h"
#include "dicom/codecs.h"
#include "dicom/walk.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <limits>

namespace tarven::dicom {

namespace {

std::string trimmed(std::string_view v)
{
    while (!v.empty() && (v.back() == '\0' || v.back() == ' '))
        v.remove_suffix(1);
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    return std::string(v);
}

// Builds an unsigned 16-bit value, never above 65535, from two bytes in the given order; b must
// point at two readable bytes.
std::uint32_t readU16(const std::uint8_t* b, bool big) { return big ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]); }

// Same as readU16 for four bytes; the casts to uint32 keep the shift by 24 from overflowing a
// promoted int.
std::uint32_t readU32(const std::uint8_t* b, bool big)
{
    return big ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
               : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
}

// "(gggg,eeee) Name" for a message.
std::string elementLabel(std::uint16_t g, std::uint16_t e, std::string_view name)
{
    return tagText(g, e) + " " + std::string(name);
}

// The first value of a multi-valued text (the part before "\").
std::string firstValue(std::string_view text) { return trimmed(text.substr(0, text.find('\\'))); }

// Always throws; `what` describes the format and is inserted into a fixed sentence.
[[noreturn]] void refuseFormat(const std::string& what)
{
    throw Error("The pixel data is " + what + ": it cannot be shown as 16-bit grey pixels without changing its values. "
                "No pixels are shown.");
}

// Values of one frame as wide integers, grey, one per pixel.
struct GreyValues {
    // One value per pixel, in row order, before any shift into the 16-bit range.
    std::vector<std::int32_t> v;
    // Only when this is set may values up to 65535 be moved down by 32768 instead of being
    // refused.
    bool fromUnsigned = false; // the stored values had no sign
};

// Reads one sample of 8, 16 or (for any other size) 32 bits, keeps its stored bits, extends the
// sign when asked, and clamps to int32. Example: 16 allocated, 12 stored, signed, raw 0x0FFF:
// masked to 0xFFF, bit 11 is set, so 4095 - 4096 gives -1.
std::int32_t sample(const std::uint8_t* p, std::int64_t bitsAllocated, std::int64_t bitsStored, bool isSigned,
                    bool big)
{
    std::int64_t v = 0;
    if (bitsAllocated == 8)
        v = p[0];
    else if (bitsAllocated == 16)
        v = readU16(p, big);
    else
        v = readU32(p, big);
    // A Bits Stored of 0 or not below Bits Allocated means every allocated bit holds the value.
    const std::int64_t bits = bitsStored > 0 && bitsStored < bitsAllocated ? bitsStored : bitsAllocated;
    // bits never exceeds bitsAllocated, so this masks whenever fewer than 32 bits are used; a full
    // 32-bit sample already fits.
    if (bits < 32 || bitsAllocated < 32)
        v &= (std::int64_t{1} << bits) - 1;
    // The top stored bit is the sign: subtracting 2^bits turns, for 8 bits, 0xFF into -1.
    if (isSigned && (v >> (bits - 1) & 1))
        v -= std::int64_t{1} << bits;
    // Only an unsigned 32-bit sample above 2147483647 gets here; it is clamped, and the 16-bit
    // range check later refuses it.
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return v > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace

// Returns a default PixelModule, with no pixelOffset, when no DICM marker is found. The byte order
// is taken from the syntax the walker is in after the loop.
PixelModule readPixelModule(std::span<const std::uint8_t> bytes, const Dictionary& dict)
{
    PixelModule m;
    const std::int64_t dicm = findDicm(bytes);
    if (dicm < 0)
        return m;
    // The walk starts just past the 4-byte "DICM" marker.
    ElementWalker walker(bytes, dict, dicm + 4);
    while (auto el = walker.next()) {
        const std::uint8_t* v = bytes.data() + el->valueOffset;
        const auto text = [&] {
            return std::string_view(reinterpret_cast<const char*>(v), static_cast<std::size_t>(el->valueSize));
        };
        // The i-th 16-bit value, or nullopt when the value is shorter than 2 x (i + 1) bytes; i =
        // 2 needs 6 bytes.
        const auto u16 = [&](std::int64_t i) -> std::optional<std::int64_t> {
            if (el->valueSize < 2 * (i + 1))
                return std::nullopt;
            return readU16(v + 2 * i, el->bigEndian);
        };
        const std::uint32_t tag = std::uint32_t{el->group} << 16 | el->element;
        // The first pixel data element ends the walk; elements after it are never read, so none of
        // them can change the module.
        if (el->pixelData) {
            m.pixelOffset = el->end;
            m.undefinedLength = el->length == -1;
            break;
        }
        switch (tag) {
        case 0x00020010: m.transferSyntax = trimmed(text()); break;
        case 0x00280010: m.rows = u16(0).value_or(0); break;
        case 0x00280011: m.columns = u16(0).value_or(0); break;
        // A value shorter than two bytes keeps the default of 16.
        case 0x00280100: m.bitsAllocated = u16(0).value_or(16); break;
        case 0x00280101: m.bitsStored = u16(0).value_or(0); break;
        // unsignedGiven is true only when the element holds at least two bytes and their value is
        // 0; a missing or short element compares as nullopt and leaves it false.
        case 0x00280103:
            m.pixelRepresentation = u16(0).value_or(0);
            m.unsignedGiven = u16(0) == 0;
            break;
        case 0x00280002: m.samplesPerPixel = u16(0).value_or(1); break;
        case 0x00280006: m.planarConfiguration = u16(0).value_or(0); break;
        case 0x00280004: m.photometric = trimmed(text()); break;
        // Empty text keeps the default of one frame; any other text must be a whole integer of at
        // least 1, so "2.0" or "0" throws ConvertError.
        case 0x00280008: {
            const std::string s = trimmed(text());
            std::int64_t n = 0;
            const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
            if (s.empty())
                break;
            if (ec != std::errc() || end != s.data() + s.size() || n < 1)
                throw ConvertError(elementLabel(el->group, el->element, "Number of Frames") + ": '" + s +
                                   "' is not a number of frames");
            m.frames = n;
            break;
        }
        // Kept only when the walker marks the element with fourByteBranch; chooseSpacing otherwise
        // depends on the spacing text passed to it.
        case 0x00280030:
            if (el->fourByteBranch)
                m.spacingOfOtherVr = firstValue(text());
            break;
        case 0x00181164: m.imagerSpacing = firstValue(text()); break;
        case 0x00182010: m.nominalSpacing = firstValue(text()); break;
        // Only flagged: prepareFrame refuses float pixel data before reading anything.
        case 0x7FE00008:
        case 0x7FE00009: m.floatPixelData = true; break;
        // Segmented palette data is flagged and refused by prepareFrame's palette branch.
        case 0x00281221:
        case 0x00281222:
        case 0x00281223: m.segmentedPalette = true; break;
        default:
            // Red, green and blue descriptors map to palette[0..2]; element 0x1102 fills
            // palette[1]. The three values are entries, first mapped index and bits, and 0 entries
            // means 65536.
            if (el->group == 0x0028 && el->element >= 0x1101 && el->element <= 0x1103) {
                PaletteLut& lut = m.palette[el->element - 0x1101];
                lut.entries = u16(0).value_or(0);
                if (lut.entries == 0)
                    lut.entries = 65536;
                lut.firstMapped = u16(1).value_or(0);
                lut.bits = u16(2).value_or(0);
            } else if (el->group == 0x0028 && el->element >= 0x1201 && el->element <= 0x1203 && el->valueSize > 0) {
                PaletteLut& lut = m.palette[el->element - 0x1201];
                lut.dataOffset = el->valueOffset;
                lut.dataSize = el->valueSize;
                lut.bigEndian = el->bigEndian;
            }
            break;
        }
    }
    m.bigEndian = walker.syntax() == Syntax::ExplicitBig;
    return m;
}

// Tries, in order, the caller's (0028,0030) text, the binary-VR (0028,0030), Imager and Nominal
// Scanned spacing. The first whose trimmed text parses to a positive number wins. Example: "abc"
// then "0.2" from Imager gives {"0.2", 0.2, "(0018,1164) Imager Pixel Spacing"}. No candidate
// gives an empty choice.
SpacingChoice chooseSpacing(const std::optional<std::string>& pixelSpacingText, const PixelModule& m)
{
    const std::pair<std::string, std::string> candidates[] = {
        {pixelSpacingText.value_or(std::string()), std::string()},
        {m.spacingOfOtherVr, std::string()},
        {m.imagerSpacing, "(0018,1164) Imager Pixel Spacing"},
        {m.nominalSpacing, "(0018,2010) Nominal Scanned Pixel Spacing"},
    };
    for (const auto& [text, from] : candidates) {
        const std::string t = trimmed(text);
        if (t.empty())
            continue;
        try {
            const double v = parseFloat(t);
            // Zero or negative spacing is passed over like text that is no number.
            if (v > 0)
                return SpacingChoice{t, v, from};
        } catch (const Error&) {
            // Not a number: the next element may give one.
        }
    }
    return {};
}

// shift x slope must be a whole number no larger than 1e9, which also keeps the int64 cast in
// range. Example: slope "1", shift 32768, intercept "-1024" becomes "31744" and level "40" becomes
// "-32728"; slope 0.3 gives 9830.4 and throws. An intercept that fails to parse is not caught
// here.
void applyUnsignedShift(std::string& intercept, const std::string& slope, std::string& level, std::int32_t shift,
                        bool windowLocked)
{
    const double s = parseFloat(slope);
    const double raise = s * shift;
    if (raise != std::trunc(raise) || std::fabs(raise) > 1e9)
        throw Error("The pixel data is unsigned with values above 32767 and (0028,1053) Rescale Slope " + slope +
                    ": moved into 16-bit pixels they would need an intercept that is no integer. No pixels are shown.");
    intercept = formatInt(parseInt(intercept) + static_cast<std::int64_t>(raise));
    if (!windowLocked) {
        try {
            level = formatInt(parseInt(level) - std::int64_t{shift});
        } catch (const ConvertError&) {
            // A level that is no integer stays; the render names it.
        }
    }
}

// Lines are added in a fixed order, each only when its condition holds, so the result may be
// empty; a syntax with no known name is shown by its UID alone.
std::string summaryAdditions(const std::string& decodedSyntax, const PixelModule& m, const PreparedFrame& f,
                             const SpacingChoice& spacing)
{
    std::string s;
    if (!decodedSyntax.empty()) {
        const std::string_view name = transferSyntaxName(decodedSyntax);
        s += "Decoded : " + (name.empty() ? decodedSyntax : std::string(name) + " (" + decodedSyntax + ")") + "\r\n";
    }
    if (m.frames > 1)
        s += "Frames : " + std::to_string(m.frames) + "\r\n";
    if (!spacing.from.empty())
        s += "Spacing from " + spacing.from + "\r\n";
    if (!f.conversion.empty())
        s += "Pixels : " + f.conversion + "\r\n";
    // Independent of the conversion line: a palette frame, for example, can give both.
    if (f.unsignedShift)
        s += "Pixels : unsigned, stored value - 32768 (intercept + 32768)\r\n";
    return s;
}

// Rounds down to a multiple of 16 and adds 16, so the result is always above the size: 100 gives
// 112, 96 gives 112 rather than 96, and a negative size gives 16.
std::int64_t appendedOffset(std::int64_t dataSize) { return (std::max<std::int64_t>(dataSize, 0) / 16 + 1) * 16; }

// Ends in one of three ways: an empty result when there is no pixel data, an in-place frame with
// header set and appended false, or words with appended true; every format it cannot convert
// exactly throws.
PreparedFrame prepareFrame(std::span<const std::uint8_t> bytes, const PixelModule& m, std::int64_t frame)
{
    if (frame < 1 || frame > m.frames)
        throw Error("Frame " + std::to_string(frame) + " is out of range: the file holds " + std::to_string(m.frames) +
                    (m.frames == 1 ? " frame." : " frames."));
    if (m.floatPixelData)
        refuseFormat("float ((7FE0,0008) Float Pixel Data or (7FE0,0009) Double Float Pixel Data)");
    PreparedFrame out;
    // No pixel data: nothing appended and header stays 0.
    if (!m.pixelOffset)
        return out;
    // Without a size the raw reader's rule takes the pixels where it finds them.
    if (m.rows <= 0 || m.columns <= 0) {
        out.header = *m.pixelOffset;
        return out;
    }
    if (m.bitsAllocated != 8 && m.bitsAllocated != 16 && m.bitsAllocated != 32)
        refuseFormat("Bits Allocated " + std::to_string(m.bitsAllocated));
    if (m.samplesPerPixel != 1 && m.samplesPerPixel != 3)
        refuseFormat(std::to_string(m.samplesPerPixel) + " samples per pixel ((0028,0002) Samples per Pixel)");

    const std::int64_t pixels = m.rows * m.columns; // both below 65536
    const std::int64_t bytesPerSample = m.bitsAllocated / 8;
    // Example: 512 x 512, one sample, 16 bits gives 524288 bytes.
    const std::int64_t frameBytes = pixels * m.samplesPerPixel * bytesPerSample;
    // Frames that would fill the memory are refused before any is taken.
    const bool asStored = !m.undefinedLength && !encapsulatedSyntax(m.transferSyntax) && m.bitsAllocated == 16 &&
                          m.samplesPerPixel == 1 && m.photometric != "PALETTE COLOR";
    if (!asStored && (pixels > maxFramePixels || frameBytes > maxFrameBytes))
        throw Error("The frame of " + std::to_string(m.columns) + " x " + std::to_string(m.rows) + " pixels (" +
                    std::to_string(frameBytes) + " bytes) is larger than this program converts (" +
                    std::to_string(maxFrameBytes >> 20) + " MiB). No pixels are shown.");
    const bool isSigned = m.pixelRepresentation == 1;

    std::span<const std::uint8_t> data;
    DecodedFrame decoded;
    bool big = m.bigEndian;
    std::int64_t samples = m.samplesPerPixel;
    bool planar = m.planarConfiguration == 1;
    std::string photometric = m.photometric;
    // Undefined length alone marks the data as encapsulated, whatever the syntax says.
    const bool encapsulated = m.undefinedLength || encapsulatedSyntax(m.transferSyntax);
    if (encapsulated) {
        if (!decodableSyntax(m.transferSyntax)) {
            const std::string_view name = transferSyntaxName(m.transferSyntax);
            const std::string uid = m.transferSyntax.empty() ? std::string("no transfer syntax") : m.transferSyntax;
            throw Error("The pixel data is compressed as " + (name.empty() ? uid : std::string(name) + " (" + uid + ")") +
                        ", which this program cannot decode. No pixels are shown.");
        }
        // The codec takes a 0-based frame index. Its output is read as little-endian, and its
        // sample count, layout and photometric replace the file's.
        decoded = decodeFrame(bytes, m.transferSyntax, frame - 1, frameBytes);
        data = decoded.bytes;
        big = false;
        samples = decoded.samplesPerPixel;
        planar = decoded.planar;
        if (!decoded.photometric.empty())
            photometric = decoded.photometric;
        out.decoded = true;
    } else {
        // Subsampled colour (YBR_FULL_422, ...) has fewer bytes than three
        // samples a pixel: name it before the size is checked.
        if (samples == 3 && photometric != "RGB" && photometric != "YBR_FULL")
            refuseFormat("colour (RGB), Photometric Interpretation " + photometric);
        // Native frames lie back to back: frame 3 of a 512 x 512 16-bit image starts 1048576 bytes
        // past pixelOffset.
        const std::int64_t at = *m.pixelOffset + (frame - 1) * frameBytes;
        // A 16-bit grey frame is read where it is, as the raw reader reads it
        // (also where the file ends early); unsigned values above 32767 are
        // looked for in the part of it the file holds.
        if (m.bitsAllocated == 16 && samples == 1 && photometric != "PALETTE COLOR") {
            out.header = at;
            // Only data the file calls unsigned, with all 16 bits stored, is
            // looked at: without (0028,0103) the words are read signed as ever.
            if (!m.unsignedGiven || (m.bitsStored != 0 && m.bitsStored != 16) ||
                at >= static_cast<std::int64_t>(bytes.size()))
                return out;
            // The file may end early, so only the bytes it holds are scanned.
            const std::int64_t have = std::min<std::int64_t>(frameBytes, static_cast<std::int64_t>(bytes.size()) - at);
            bool high = false;
            // Tests the top bit of each word's high byte, first in big-endian order and second in
            // little-endian, and stops at the first set one.
            for (std::int64_t i = 0; i + 1 < have && !high; i += 2)
                high = (big ? bytes[static_cast<std::size_t>(at + i)] : bytes[static_cast<std::size_t>(at + i + 1)]) & 0x80;
            if (!high)
                return out;
        }
        // From here the frame is converted, so every byte of it must be in the file.
        if (at + frameBytes > static_cast<std::int64_t>(bytes.size()))
            throw Error("The pixel data ends before frame " + std::to_string(frame) + " ends: " +
                        std::to_string(frameBytes) + " bytes are needed from offset " + std::to_string(at) + ", the file has " +
                        std::to_string(static_cast<std::int64_t>(bytes.size()) - at) + ". No pixels are shown.");
        data = bytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(frameBytes));
    }
    // Guards a short codec output; a native frame is already exactly frameBytes long.
    if (static_cast<std::int64_t>(data.size()) < frameBytes)
        throw Error("The decoded frame is shorter than the image. No pixels are shown.");

    // Reached by decoded 16-bit grey frames and by native unsigned frames that hold a value above
    // 32767.
    if (samples == 1 && m.bitsAllocated == 16 && photometric != "PALETTE COLOR") {
        // 16-bit grey (decoded, or stored unsigned above 32767): straight to
        // words, the sign taken from Bits Stored, in one pass.
        const int bits = m.bitsStored > 0 && m.bitsStored < 16 ? static_cast<int>(m.bitsStored) : 16;
        // For 12 bits stored, mask is 0x0FFF and sign 0x0800.
        const std::uint32_t mask = (std::uint32_t{1} << bits) - 1, sign = std::uint32_t{1} << (bits - 1);
        out.words.resize(static_cast<std::size_t>(pixels) * 2);
        const std::uint8_t* src = data.data();
        std::uint8_t* dst = out.words.data();
        std::uint32_t high = 0;
        for (std::int64_t i = 0; i < pixels; ++i, src += 2, dst += 2) {
            std::uint32_t v = (big ? (std::uint32_t{src[0]} << 8 | src[1]) : (std::uint32_t{src[1]} << 8 | src[0])) & mask;
            // Sign extension: 0x0800 becomes 0xFFFFF800 and is written as the word 0xF800, -2048.
            if (isSigned && (v & sign))
                v |= ~mask;
            // OR of every value, so bit 15 shows whether any value exceeded 32767.
            high |= v;
            dst[0] = static_cast<std::uint8_t>(v);
            dst[1] = static_cast<std::uint8_t>(v >> 8);
        }
        // Unsigned values above 32767, where the file says unsigned: all
        // move down by 32768 (the top bit flips), exactly.
        if (!isSigned && m.unsignedGiven && bits == 16 && (high & 0x8000)) {
            // Odd bytes are the high bytes; flipping bit 7 turns 40000 (0x9C40) into 7232 and 100
            // into 0x8064, read as -32668, both exactly value - 32768.
            for (std::size_t i = 1; i < out.words.size(); i += 2)
                out.words[i] ^= 0x80;
            out.unsignedShift = 32768;
        }
        out.appended = true;
        return out;
    }

    GreyValues grey;
    grey.v.resize(static_cast<std::size_t>(pixels));
    grey.fromUnsigned = !isSigned;
    // Colour passes only as RGB with three equal channels or YBR_FULL with both chroma channels at
    // mid; the first channel becomes the grey value. The photometric check repeats here because a
    // codec may report a different one.
    if (samples == 3) {
        const bool rgb = photometric == "RGB";
        const bool ybr = photometric == "YBR_FULL";
        if (!rgb && !ybr)
            refuseFormat("colour (RGB), Photometric Interpretation " + photometric);
        // The neutral chroma value: 128 for 8-bit samples, 32768 for wider ones.
        const std::int32_t mid = m.bitsAllocated == 8 ? 128 : 32768;
        // Planar data keeps the channels a whole plane apart; interleaved data keeps them next to
        // each other, each pixel 3 samples wide.
        const std::int64_t sampleStep = planar ? pixels * bytesPerSample : bytesPerSample;
        for (std::int64_t i = 0; i < pixels; ++i) {
            const std::uint8_t* p = data.data() + (planar ? i * bytesPerSample : i * 3 * bytesPerSample);
            // Colour samples are always read unsigned, whatever Pixel Representation says.
            const std::int32_t a = sample(p, m.bitsAllocated, m.bitsStored, false, big);
            const std::int32_t b = sample(p + sampleStep, m.bitsAllocated, m.bitsStored, false, big);
            const std::int32_t c = sample(p + 2 * sampleStep, m.bitsAllocated, m.bitsStored, false, big);
            // The position reported is (i % columns, i / columns): with 512 columns, i = 1030
            // gives (6, 2).
            if (rgb ? (a != b || a != c) : (b != mid || c != mid))
                refuseFormat(std::string("colour (RGB") + (ybr ? ", Photometric Interpretation YBR_FULL" : "") +
                             ") with channels that differ, first at pixel (" + std::to_string(i % m.columns) + ", " +
                             std::to_string(i / m.columns) + ")");
            grey.v[static_cast<std::size_t>(i)] = a;
        }
        grey.fromUnsigned = true;
        out.conversion = "RGB with equal channels, shown as grey";
    } else if (photometric == "PALETTE COLOR") {
        if (m.segmentedPalette)
            refuseFormat("palette colour with segmented tables");
        const PaletteLut& r = m.palette[0];
        // The red table is compared with itself too, so it must pass the same checks: data
        // present, at least entries x 2 bytes, and lying inside the file.
        for (const PaletteLut& lut : m.palette) {
            if (lut.dataOffset < 0 || lut.entries != r.entries || lut.firstMapped != r.firstMapped ||
                lut.dataSize < lut.entries * 2 || lut.dataOffset + lut.dataSize > static_cast<std::int64_t>(bytes.size()))
                refuseFormat("palette colour without three complete tables of the same layout");
        }
        const auto entry = [&](const PaletteLut& lut, std::int64_t k) {
            return static_cast<std::int32_t>(readU16(bytes.data() + lut.dataOffset + 2 * k, lut.bigEndian));
        };
        // Grey only when all three tables hold the same value at every entry.
        for (std::int64_t k = 0; k < r.entries; ++k)
            if (entry(r, k) != entry(m.palette[1], k) || entry(r, k) != entry(m.palette[2], k))
                refuseFormat("palette colour whose red, green and blue tables differ, first at entry " + std::to_string(k));
        // With signed pixel data the first mapped index is read as signed 16-bit, so 0xFF00
        // becomes -256.
        const std::int64_t first = isSigned ? static_cast<std::int16_t>(r.firstMapped) : r.firstMapped;
        for (std::int64_t i = 0; i < pixels; ++i) {
            const std::int32_t index = sample(data.data() + i * bytesPerSample, m.bitsAllocated, m.bitsStored, isSigned, big);
            // Indices outside the table take its first or last entry: with first 100 and 256
            // entries, index 50 maps to entry 0 and index 400 to entry 255.
            const std::int64_t k = std::clamp<std::int64_t>(index - first, 0, r.entries - 1);
            grey.v[static_cast<std::size_t>(i)] = entry(r, k);
        }
        grey.fromUnsigned = true;
        out.conversion = "grey palette, shown as its grey values";
    } else {
        // Only 8- and 32-bit grey reaches this branch; 16-bit grey left earlier.
        for (std::int64_t i = 0; i < pixels; ++i)
            grey.v[static_cast<std::size_t>(i)] =
                sample(data.data() + i * bytesPerSample, m.bitsAllocated, m.bitsStored, isSigned, big);
        if (m.bitsAllocated == 8)
            out.conversion = "8-bit, widened to 16 bits";
        else if (m.bitsAllocated == 32)
            out.conversion = "32-bit, every value fits 16 bits";
    }

    // pixels is at least 1 here, so both iterators point at values.
    const auto [lo, hi] = std::minmax_element(grey.v.begin(), grey.v.end());
    std::int32_t shift = 0;
    if (*lo < -32768 || *hi > 32767) {
        // Unsigned data up to 65535 is moved down by 32768, exactly; the
        // caller raises the intercept by as much so that rescaled values stay
        // the stored ones.
        if (grey.fromUnsigned && *lo >= 0 && *hi <= 65535 && m.bitsAllocated != 32)
            shift = 32768;
        else if (m.bitsAllocated == 32)
            refuseFormat("Bits Allocated 32 with values from " + std::to_string(*lo) + " to " + std::to_string(*hi) +
                         ", beyond a 16-bit pixel");
        else
            refuseFormat("out of the 16-bit range (" + std::to_string(*lo) + " to " + std::to_string(*hi) + ")");
    }
    // Nonzero tells the caller to call applyUnsignedShift on the intercept and level.
    out.unsignedShift = shift;
    out.words.resize(static_cast<std::size_t>(pixels) * 2);
    for (std::size_t i = 0; i < grey.v.size(); ++i) {
        // Subtracting then keeping 16 bits gives two's complement: 65535 - 32768 is 0x7FFF and -5
        // is 0xFFFB.
        const auto w = static_cast<std::uint16_t>(grey.v[i] - shift);
        // Low byte first, so the words are little-endian.
        out.words[2 * i] = static_cast<std::uint8_t>(w);
        out.words[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    out.appended = true;
    return out;
}

} // namespace tarven::dicom
