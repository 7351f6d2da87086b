// Pixel formats other than 16-bit grey, the unsigned rule and the pixel
// spacing fallbacks, on small files built in code.
#include "dicom/dicomfile.h"

#include "common/errors.h"
#include "dicom_bytes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarven;
using namespace tarven::dicom;
using tarven::dicom::testing::DicomBytes;

namespace {

// Defaults describe an unsigned 16-bit little-endian MONOCHROME2 single frame; each test case
// changes only the fields it needs through make().
struct Format {
    int bitsAllocated = 16, bitsStored = 16, samples = 1, planar = 0;
    // std::nullopt leaves (0028,0103) out of the file entirely, which the "no pixel
    // representation" case relies on.
    std::optional<int> pixelRepresentation = 0;
    std::string photometric = "MONOCHROME2 ";
    bool big = false;
    int frames = 1;
    std::function<void(DicomBytes&)> extra; // elements before the pixel data (group 0028 order is not checked)
};

// A 2 x 2 image of the given format; `samples` are the stored sample values,
// pixel by pixel (interleaved) or plane by plane.
std::vector<std::uint8_t> image(const Format& f, const std::vector<std::int64_t>& samples)
{
    DicomBytes d = DicomBytes::withMeta(f.big ? tarven::dicom::testing::bigUid : tarven::dicom::testing::explicitUid);
    // The byte order flag governs the elements written from here on, and the transfer syntax UID
    // chosen above matches it.
    d.big = f.big;
    d.ex(0x0028, 0x0002, "US", d.us(static_cast<std::uint32_t>(f.samples)));
    d.ex(0x0028, 0x0004, "CS", f.photometric);
    // Planar Configuration is written only for multi-sample formats, so grey images never carry
    // it.
    if (f.samples > 1)
        d.ex(0x0028, 0x0006, "US", d.us(static_cast<std::uint32_t>(f.planar)));
    // IS values must have even length, so an odd digit count gets a trailing space: 3 frames gives
    // "3 ", 10 frames gives "10".
    if (f.frames > 1)
        d.ex(0x0028, 0x0008, "IS", std::to_string(f.frames) + (std::to_string(f.frames).size() % 2 ? " " : ""));
    // Rows and Columns are both 2, so a frame holds 4 pixels, and the sample vector must hold 4 ×
    // samples values.
    d.ex(0x0028, 0x0010, "US", d.us(2)).ex(0x0028, 0x0011, "US", d.us(2));
    d.ex(0x0028, 0x0030, "DS", "0.5\\0.5 ");
    d.ex(0x0028, 0x0100, "US", d.us(static_cast<std::uint32_t>(f.bitsAllocated)));
    d.ex(0x0028, 0x0101, "US", d.us(static_cast<std::uint32_t>(f.bitsStored)));
    if (f.pixelRepresentation)
        d.ex(0x0028, 0x0103, "US", d.us(static_cast<std::uint32_t>(*f.pixelRepresentation)));
    if (f.extra)
        f.extra(d);
    // The payload length is the sample count times the bytes per sample: 4 grey 8-bit samples give
    // 4 bytes, 12 RGB 8-bit samples give 12, and 4 32-bit samples give 16.
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size()) * static_cast<std::uint32_t>(f.bitsAllocated / 8);
    // 8-bit data is declared OB, wider data OW. The declared length includes the pad byte, so an
    // odd payload still yields an even element.
    d.exHead(0x7FE0, 0x0010, f.bitsAllocated == 8 ? "OB" : "OW", bytes + (bytes & 1));
    // Values are truncated to the allocated width by the casts. For example, -1 in a 32-bit format
    // is written as 0xFFFFFFFF, and 200 in an 8-bit format is the byte 200, which a signed reader
    // takes as -56.
    for (const std::int64_t v : samples) {
        if (f.bitsAllocated == 8)
            d.raw({static_cast<std::uint8_t>(v)});
        else if (f.bitsAllocated == 16)
            d.u16(static_cast<std::uint32_t>(v));
        else
            d.u32(static_cast<std::uint32_t>(v));
    }
    // A zero pad byte keeps the element at the even length declared above.
    if (bytes & 1)
        d.raw({0});
    return d.b;
}

// pixels holds the first four 16-bit words found at frame.header, which is where the test reads
// what the frame shows.
struct Shown {
    std::vector<std::int16_t> pixels;
    PreparedFrame frame;
    std::string summary;
};

// The bytes are taken by value because showFrame receives this buffer and may append converted
// pixels to it; frame.appended tells which case happened.
Shown show(std::vector<std::uint8_t> bytes, std::int64_t frame = 1)
{
    const LoadedDicom file = readDicomFile(bytes, builtinDictionary(), false);
    Shown s;
    s.frame = showFrame(bytes, file, frame);
    s.summary = loadSummary(file, s.frame);
    // Words left in a big-endian file are read high byte first, while appended words and words in
    // little-endian files are read low byte first.
    const bool swap = file.walk.syntax == Syntax::ExplicitBig && !s.frame.appended;
    for (int i = 0; i < 4; ++i) {
        // Each of the 2 × 2 pixels is one 16-bit word, so pixel i starts 2 × i bytes after the
        // header offset.
        const auto at = static_cast<std::size_t>(s.frame.header + 2 * i);
        const std::uint8_t lo = bytes.at(swap ? at + 1 : at), hi = bytes.at(swap ? at : at + 1);
        // The cast to int16 makes 0xFFFF read as -1 and 0x8000 as -32768, which the expected
        // values assume.
        s.pixels.push_back(static_cast<std::int16_t>(lo | hi << 8));
    }
    return s;
}

// A format from its defaults with some fields set.
Format make(const std::function<void(Format&)>& set)
{
    Format f;
    set(f);
    return f;
}

// Returns the Error's message, or "(shown)" when nothing was thrown, so a case expecting a refusal
// fails with that text.
std::string refusal(const std::vector<std::uint8_t>& bytes)
{
    try {
        (void)show(bytes);
    } catch (const Error& e) {
        return e.what();
    }
    return "(shown)";
}

// A grey palette: the three tables equal, 4 entries from index 0.
std::function<void(DicomBytes&)> palette(std::vector<std::uint16_t> red, std::vector<std::uint16_t> green)
{
    // The tables are captured by value so the returned function still has them when image() calls
    // it later.
    return [red, green](DicomBytes& d) {
        // All three descriptors give the entry count, the first mapped value 0 and 16 bits per
        // entry.
        for (std::uint32_t e = 0x1101; e <= 0x1103; ++e)
            d.ex(0x0028, e, "US", d.us(static_cast<std::uint32_t>(red.size())) + d.us(0) + d.us(16));
        // Blue repeats red, so the palette is grey exactly when red equals green. With red
        // {1,2,3,4} and green {1,2,9,4}, the first difference is at entry 2.
        const std::vector<std::uint16_t>* tables[] = {&red, &green, &red};
        for (std::uint32_t e = 0x1201; e <= 0x1203; ++e) {
            const auto& t = *tables[e - 0x1201];
            // The OW length is the entry count × 2 bytes.
            d.exHead(0x0028, e, "OW", static_cast<std::uint32_t>(t.size() * 2));
            for (const std::uint16_t v : t)
                d.u16(v);
        }
    };
}

} // namespace

TEST(PixelFormats, ConvertedExactlyToSixteenBitWords)
{
    struct Case {
        const char* name;
        Format format;
        std::vector<std::int64_t> samples;
        std::vector<std::int16_t> expected;
        std::string summary;
    };
    Format u8 = make([](Format& f) { f.bitsAllocated = 8; f.bitsStored = 8; });
    Format s8 = u8;
    s8.pixelRepresentation = 1;
    Format s32 = make([](Format& f) { f.bitsAllocated = 32; f.bitsStored = 32; f.pixelRepresentation = 1; });
    Format u32be = make([](Format& f) { f.bitsAllocated = 32; f.bitsStored = 32; f.big = true; });
    Format rgb = make([](Format& f) { f.bitsAllocated = 8; f.bitsStored = 8; f.samples = 3; f.photometric = "RGB "; });
    Format rgbPlanar = rgb;
    rgbPlanar.planar = 1;
    Format ybr = rgb;
    ybr.photometric = "YBR_FULL";
    // Sample 9 lies beyond the four entries, and its expected word is that of value 0.
    Format pal = make([](Format& f) { f.photometric = "PALETTE COLOR "; f.extra = palette({100, 200, 65535, 0}, {100, 200, 65535, 0}); });
    Format u16;
    Format u16be = make([](Format& f) { f.big = true; });
    // With 12 of 16 bits stored, words stay as written: 0xFFFF reads -1 and 0x0800 reads 2048.
    Format s12 = make([](Format& f) { f.bitsStored = 12; f.pixelRepresentation = 1; });
    Format noRepresentation = make([](Format& f) { f.pixelRepresentation = std::nullopt; });
    const Case cases[] = {
        // 8 bits: unsigned 0..255, signed -128..127, each widened.
        {"8-bit unsigned", u8, {0, 1, 200, 255}, {0, 1, 200, 255}, "Pixels : 8-bit, widened to 16 bits\r\n"},
        {"8-bit signed", s8, {0, 1, 200, 255}, {0, 1, -56, -1}, "Pixels : 8-bit, widened to 16 bits\r\n"},
        // 32 bits whose values fit a 16-bit word.
        {"32-bit signed", s32, {-32768, -1, 0, 32767}, {-32768, -1, 0, 32767}, "Pixels : 32-bit, every value fits 16 bits\r\n"},
        {"32-bit big endian", u32be, {0, 7, 1000, 32767}, {0, 7, 1000, 32767}, "Pixels : 32-bit, every value fits 16 bits\r\n"},
        // Colour with equal channels is the grey it shows.
        {"RGB equal", rgb, {10, 10, 10, 20, 20, 20, 30, 30, 30, 255, 255, 255}, {10, 20, 30, 255},
         "Pixels : RGB with equal channels, shown as grey\r\n"},
        {"RGB equal, by plane", rgbPlanar, {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255}, {10, 20, 30, 255},
         "Pixels : RGB with equal channels, shown as grey\r\n"},
        {"YBR_FULL without chroma", ybr, {10, 128, 128, 20, 128, 128, 30, 128, 128, 40, 128, 128}, {10, 20, 30, 40},
         "Pixels : RGB with equal channels, shown as grey\r\n"},
        // A grey palette: the index maps to the table's value; 65535 needs the unsigned shift.
        {"grey palette", pal, {0, 1, 2, 9}, {100 - 32768, 200 - 32768, 65535 - 32768, 0 - 32768},
         "Pixels : grey palette, shown as its grey values\r\nPixels : unsigned, stored value - 32768 (intercept + 32768)\r\n"},
        // Unsigned 16-bit above 32767: all values move down by 32768, exactly.
        {"unsigned above 32767", u16, {0, 1, 40000, 65535}, {-32768, -32767, 40000 - 32768, 32767},
         "Pixels : unsigned, stored value - 32768 (intercept + 32768)\r\n"},
        {"unsigned above 32767, big endian", u16be, {0, 1, 40000, 65535}, {-32768, -32767, 40000 - 32768, 32767},
         "Pixels : unsigned, stored value - 32768 (intercept + 32768)\r\n"},
        // Left in the file: unsigned within 15 bits, signed, or no (0028,0103).
        {"unsigned below 32768", u16, {0, 1, 2, 32767}, {0, 1, 2, 32767}, ""},
        {"signed 12 of 16 bits", s12, {0, 1, 0xFFFF, 0x0800}, {0, 1, -1, 0x0800}, ""},
        {"no pixel representation", noRepresentation, {0, 1, 0xFFFF, 0x8000}, {0, 1, -1, -32768}, ""},
    };
    // Each case checks three things together: the converted words, the summary lines, and that
    // pixels were appended exactly when a summary line is expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown s = show(image(c.format, c.samples));
        EXPECT_EQ(s.pixels, c.expected);
        EXPECT_EQ(s.summary, c.summary);
        EXPECT_EQ(s.frame.appended, !c.summary.empty());
    }
}

TEST(PixelFormats, RefusedNamingTheFormat)
{
    struct Case {
        const char* name;
        Format format;
        std::vector<std::int64_t> samples;
        std::string named; // what the message must name
    };
    Format s32 = make([](Format& f) { f.bitsAllocated = 32; f.bitsStored = 32; f.pixelRepresentation = 1; });
    Format rgb = make([](Format& f) { f.bitsAllocated = 8; f.bitsStored = 8; f.samples = 3; f.photometric = "RGB "; });
    Format ybr422 = rgb;
    ybr422.photometric = "YBR_FULL_422";
    Format colourPalette = make([](Format& f) { f.photometric = "PALETTE COLOR "; f.extra = palette({1, 2, 3, 4}, {1, 2, 9, 4}); });
    Format floats = make([](Format& f) {
        f.bitsAllocated = f.bitsStored = 32;
        // Writes a 16-byte (7FE0,0008) element ahead of the (7FE0,0010) that image() adds. With no
        // samples, that Pixel Data has length 0.
        f.extra = [](DicomBytes& d) { d.exHead(0x7FE0, 0x0008, "OF", 16).u32(0).u32(0).u32(0).u32(0); };
    });
    // image() cannot build this format, since 1 / 8 bytes per sample is 0, so the loop below
    // builds a default image and patches it.
    Format oneBit = make([](Format& f) { f.bitsAllocated = 1; f.bitsStored = 1; });
    const Case cases[] = {
        {"32-bit beyond 16 bits", s32, {0, 1, 1249000, 2}, "Bits Allocated 32 with values from 0 to 1249000"},
        {"RGB with colour", rgb, {10, 10, 10, 20, 21, 20, 30, 30, 30, 40, 40, 40}, "colour (RGB) with channels that differ, first at pixel (1, 0)"},
        {"YBR 4:2:2", ybr422, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "colour (RGB), Photometric Interpretation YBR_FULL_422"},
        {"colour palette", colourPalette, {0, 1, 2, 3}, "palette colour whose red, green and blue tables differ, first at entry 2"},
        {"float", floats, {}, "float"},
        {"1 bit", oneBit, {0, 0, 0, 0}, "Bits Allocated 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 1-bit case is written as the default 16-bit format so that a well-formed Bits
        // Allocated element exists to be patched.
        std::vector<std::uint8_t> b = image(c.format.bitsAllocated == 1 ? Format{} : c.format, c.samples);
        if (c.format.bitsAllocated == 1) { // Bits Allocated 16 -> 1 in place: the image writer knows no bits
            // The key is the explicit little-endian Bits Allocated element holding 16. Its value
            // starts after 4 tag bytes, 2 VR bytes and 2 length bytes, so offset 8 is the value's
            // low byte.
            const std::string key("\x28\x00\x00\x01US\x02\x00\x10\x00", 10);
            const auto at = std::search(b.begin(), b.end(), key.begin(), key.end());
            ASSERT_NE(at, b.end());
            *(at + 8) = 1;
        }
        // Every refusal must both name its format and end with the shared sentence.
        const std::string message = refusal(b);
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_NE(message.find("No pixels are shown."), std::string::npos) << message;
    }
}

// The intercept follows the unsigned shift so that rescaled values stay the
// file's; the level moves with the pixels unless the window is locked.
TEST(PixelFormats, UnsignedShiftMovesInterceptAndLevel)
{
    std::string intercept = "-10", level = "40000";
    // Slope 1 and shift 32768 turn intercept -10 into -10 + 32768 = 32758, and an unlocked level
    // of 40000 into 40000 - 32768 = 7232.
    applyUnsignedShift(intercept, "1", level, 32768, false);
    EXPECT_EQ(intercept, "32758");
    EXPECT_EQ(level, "7232");
    intercept = "0", level = "40000";
    // With slope 0.5 the intercept grows by 32768 × 0.5 = 16384, and the locked window keeps the
    // level at 40000.
    applyUnsignedShift(intercept, "0.5", level, 32768, true);
    EXPECT_EQ(intercept, "16384");
    EXPECT_EQ(level, "40000");
    // Slope 0.3 would make an increase of 9830.4, which the call refuses with Error.
    EXPECT_THROW(applyUnsignedShift(intercept, "0.3", level, 32768, false), Error);
}

TEST(PixelSpacing, FallsBackToOtherElementsAndNeverStopsTheLoad)
{
    struct Case {
        const char* name;
        std::function<void(DicomBytes&)> elements;
        std::string text, from;
    };
    // Pixel Spacing wins over Imager Pixel Spacing when both exist and is reported with an empty
    // source. A single value, or a UN VR, is still read, and an unreadable "ab" falls back to
    // (0018,1164).
    const Case cases[] = {
        {"pixel spacing", [](DicomBytes& d) { d.ex(0x0018, 0x1164, "DS", "0.2\\0.2 ").ex(0x0028, 0x0030, "DS", "0.5\\0.5 "); }, "0.5", ""},
        {"one value", [](DicomBytes& d) { d.ex(0x0028, 0x0030, "DS", "0.5 "); }, "0.5", ""},
        {"imager pixel spacing", [](DicomBytes& d) { d.ex(0x0018, 0x1164, "DS", "0.143\\0.143 "); }, "0.143",
         "(0018,1164) Imager Pixel Spacing"},
        {"nominal scanned", [](DicomBytes& d) { d.ex(0x0018, 0x2010, "DS", "0.1\\0.1 "); }, "0.1",
         "(0018,2010) Nominal Scanned Pixel Spacing"},
        {"not a number, then imager", [](DicomBytes& d) { d.ex(0x0018, 0x1164, "DS", "0.2 ").ex(0x0028, 0x0030, "DS", "ab"); },
         "0.2", "(0018,1164) Imager Pixel Spacing"},
        {"pixel spacing as UN", [](DicomBytes& d) { d.ex(0x0028, 0x0030, "UN", "0.25\\0.25 "); }, "0.25", ""},
        {"none", [](DicomBytes&) {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DicomBytes d = DicomBytes::withMeta(tarven::dicom::testing::explicitUid);
        c.elements(d);
        d.ex(0x0028, 0x0010, "US", d.us(2)).ex(0x0028, 0x0011, "US", d.us(2));
        // Eight bytes of pixel data fill the 2 × 2 frame at 16 bits per pixel.
        d.exHead(0x7FE0, 0x0010, "OW", 8).u32(0).u32(0);
        std::vector<std::uint8_t> bytes = d.b;
        const LoadedDicom file = readDicomFile(bytes, builtinDictionary(), false);
        // No spacing case, not even "none", may set the walk's error.
        EXPECT_FALSE(file.walk.error);
        EXPECT_EQ(file.spacing.text, c.text);
        EXPECT_EQ(file.spacing.from, c.from);
        EXPECT_EQ(file.spacing.value.has_value(), !c.text.empty());
        const std::string summary = loadSummary(file, showFrame(bytes, file, 1));
        // The summary reports the source only when the spacing came from a fallback element.
        EXPECT_EQ(summary, c.from.empty() ? std::string() : "Spacing from " + c.from + "\r\n");
    }
}

// Compressed pixel data of a syntax no library here decodes is refused with
// the syntax's name and UID; nothing is appended as pixels.
TEST(PixelFormats, UndecodableSyntaxIsNamed)
{
    DicomBytes d = DicomBytes::withMeta("1.2.840.10008.1.2.4.100");
    d.ex(0x0028, 0x0010, "US", d.us(2)).ex(0x0028, 0x0011, "US", d.us(2));
    // The encapsulated data has undefined length, an empty offset table item, one 4-byte fragment
    // and a sequence delimiter.
    d.exHead(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).tag(0xFFFE, 0xE000).u32(0).tag(0xFFFE, 0xE000).u32(4).u32(0).seqDelimiter();
    std::vector<std::uint8_t> bytes = d.b;
    const LoadedDicom file = readDicomFile(bytes, builtinDictionary(), false);
    try {
        (void)showFrame(bytes, file, 1);
        FAIL() << "shown";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "The pixel data is compressed as MPEG2 Main Profile / Main Level (1.2.840.10008.1.2.4.100), "
                               "which this program cannot decode. No pixels are shown.");
    }
    // The refusal must leave the buffer as written, with nothing appended.
    EXPECT_EQ(bytes, d.b);
}

// A Number of Frames that is no number stops the frame with a message that
// names the element; the elements are listed all the same.
TEST(PixelFormats, NumberOfFramesThatIsNoNumberIsNamed)
{
    DicomBytes d = DicomBytes::withMeta(tarven::dicom::testing::explicitUid);
    // "1A" already has even length, so it needs no padding.
    d.ex(0x0028, 0x0008, "IS", "1A").ex(0x0028, 0x0010, "US", d.us(2)).ex(0x0028, 0x0011, "US", d.us(2));
    d.exHead(0x7FE0, 0x0010, "OW", 8).u32(0).u32(0);
    std::vector<std::uint8_t> bytes = d.b;
    const LoadedDicom file = readDicomFile(bytes, builtinDictionary(), false);
    // The bad value does not stop the walk: the element list is complete and the pixel offset is
    // found.
    EXPECT_FALSE(file.walk.error);
    EXPECT_TRUE(file.walk.pixelOffset);
    // Only showFrame parses Number of Frames, so it alone throws, and the ConvertError text names
    // the element and the raw value.
    try {
        (void)showFrame(bytes, file, 1);
        FAIL() << "shown";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "(0028,0008) Number of Frames: '1A' is not a number of frames");
    }
}
