/*
 * Checks that readSlice turns stored CT pixel words into HU through Rescale Slope and Intercept,
 * honours Pixel Representation and byte order, and reads dy then dx from Pixel Spacing. It also
 * checks that a phantom written by ctDicomBytes reads back rounded to whole HU, and that each
 * malformed file is refused with an Error naming its fault. The slice helper builds 2 x 2 files
 * with DicomBytes, so each case changes one element.
 */
#include "ct/ctslice.h"

#include "common/errors.h"
#include "../dicom/dicom_bytes.h"

#include <gtest/gtest.h>

namespace tarven::ct {
namespace {

using dicom::testing::DicomBytes;

// A 2 x 2 slice: pixel values 0, 1, -1 (0xFFFF) and 1000 as stored words.
DicomBytes slice(std::string_view uid, bool big, const std::string& spacing, const std::string& representation,
                 const std::string& slope, const std::string& intercept)
{
    // The caller passes the big-endian UID together with big set, so the elements after the meta
    // group are written in the byte order the syntax declares.
    DicomBytes d = DicomBytes::withMeta(uid);
    d.big = big;
    d.ex(0x0028, 0x0010, "US", d.us(2));
    d.ex(0x0028, 0x0011, "US", d.us(2));
    // An empty spacing or representation string leaves that element out, which lets the fault test
    // omit Pixel Spacing.
    if (!spacing.empty())
        d.ex(0x0028, 0x0030, "DS", spacing);
    d.ex(0x0028, 0x0100, "US", d.us(16));
    if (!representation.empty())
        d.ex(0x0028, 0x0103, "US", d.us(representation == "signed" ? 1 : 0));
    // Intercept and slope go in as DS text, so padding spaces and a fractional intercept such as
    // -1024.25 reach the parser as written.
    d.ex(0x0028, 0x1052, "DS", intercept);
    d.ex(0x0028, 0x1053, "DS", slope);
    // A length of 8 bytes holds the four 16-bit words of the 2 x 2 matrix.
    d.exHead(0x7FE0, 0x0010, "OW", 8);
    for (std::uint32_t v : {0u, 1u, 0xFFFFu, 1000u})
        d.u16(v);
    return d;
}

// HU = stored * slope + intercept in full precision (not the intercept cut
// to an integer), signed or unsigned by Pixel Representation, in either
// byte order; dy then dx from the pixel spacing.
TEST(CtSlice, RescaleRepresentationAndSpacing)
{
    struct Case {
        const char* name;
        bool big;
        const char* representation;
        double third; // the HU of the stored word 0xFFFF
    } cases[] = {
        {"unsigned little endian", false, "unsigned", 65535 * 0.5 - 1024.25},
        {"signed little endian", false, "signed", -0.5 - 1024.25},
        {"signed big endian", true, "signed", -0.5 - 1024.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pixel Spacing lists row spacing first, so "0.7\\0.35 " gives dy 0.7 and dx 0.35. The
        // trailing space is DS padding.
        const auto d = slice(c.big ? dicom::testing::bigUid : dicom::testing::explicitUid, c.big, "0.7\\0.35 ",
                             c.representation, "0.5 ", "-1024.25");
        const Slice s = readSlice(d.b, "x.dcm");
        ASSERT_EQ(s.columns, 2);
        ASSERT_EQ(s.rows, 2);
        EXPECT_DOUBLE_EQ(s.dy, 0.7);
        EXPECT_DOUBLE_EQ(s.dx, 0.35);
        EXPECT_DOUBLE_EQ(s.at(0, 0), -1024.25);
        // at(x, y) reads column x of row y: at(1, 0) is stored word 1, so 1 * 0.5 - 1024.25 =
        // -1023.75, and at(0, 1) is the word 0xFFFF.
        EXPECT_DOUBLE_EQ(s.at(1, 0), -1023.75);
        EXPECT_DOUBLE_EQ(s.at(0, 1), c.third);
        EXPECT_DOUBLE_EQ(s.at(1, 1), 500 - 1024.25);
    }
}

TEST(CtSlice, WrittenPhantomReadsBack)
{
    // The writer stores values with intercept -1024 and slope 1 as whole numbers, so 40.4 reads
    // back as 40 and 12.6 as 13.
    const std::vector<double> hu{-1000, 0, 40.4, 2500, -1024, 12.6};
    const Slice s = readSlice(ctDicomBytes(hu, 3, 2, 0.625, "test"), "p.dcm");
    EXPECT_EQ(s.columns, 3);
    EXPECT_EQ(s.rows, 2);
    EXPECT_DOUBLE_EQ(s.dx, 0.625);
    EXPECT_DOUBLE_EQ(s.intercept, -1024);
    EXPECT_EQ(s.hu, (std::vector<double>{-1000, 0, 40, 2500, -1024, 13}));
}

TEST(CtSlice, FaultsAreNamed)
{
    auto message = [](const DicomBytes& d) {
        try {
            readSlice(d.b, "bad.dcm");
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    const auto uid = dicom::testing::explicitUid;
    EXPECT_NE(message(slice(uid, false, "", "signed", "1", "0")).find("no pixel spacing"), std::string::npos);
    EXPECT_NE(message(slice(uid, false, "0.5", "signed", "1", "0")).find("not a pair"), std::string::npos);
    // Pixel data shorter than the matrix: the last value is missing.
    DicomBytes shortData = slice(uid, false, "0.5\\0.5", "signed", "1", "0");
    // The pixel element still declares 8 bytes, but only 6 follow it.
    shortData.b.resize(shortData.b.size() - 2);
    EXPECT_NE(message(shortData).find("fewer than 2 x 2"), std::string::npos);
    // Encapsulated (compressed) pixel data have an undefined length.
    DicomBytes encapsulated = DicomBytes::withMeta("1.2.840.10008.1.2.4.50");
    encapsulated.ex(0x0028, 0x0010, "US", encapsulated.us(2)).ex(0x0028, 0x0011, "US", encapsulated.us(2));
    // The undefined length 0xFFFFFFFF, closed straight away by a sequence delimiter, marks
    // encapsulated pixel data.
    encapsulated.exHead(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).seqDelimiter();
    EXPECT_NE(message(encapsulated).find("compressed"), std::string::npos);
    EXPECT_NE(message(DicomBytes{}.str("not dicom")).find("not a DICOM file"), std::string::npos);
}

} // namespace
} // namespace tarven::ct
