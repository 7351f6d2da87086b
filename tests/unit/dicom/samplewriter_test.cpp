// The sample images' DICOM writer: what it writes reads back through the slice
// reader (matrix, spacing, signedness, rescale, values), odd texts are padded
// so that every element stays on an even length, and a matrix that does not
// match the pixels is refused.
#include "dicom/samplewriter.h"

#include "common/errors.h"
#include "ct/ctslice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

using namespace tarven;

TEST(SampleWriter, WrittenImageReadsBack)
{
    struct Case {
        bool signedPixels;
        const char* intercept;
        const char* slope;
        std::vector<double> expected; // stored 0, 1, 0x8000, 0xFFFF, 7, 300 through the rescale
    };
    const std::vector<std::uint16_t> stored{0, 1, 0x8000, 0xFFFF, 7, 300};
    for (const Case& c : {Case{true, "0", "1", {0, 1, -32768, -1, 7, 300}},
                          Case{false, "-1024", "1", {-1024, -1023, 31744, 64511, -1017, -724}},
                          Case{false, "", "", {0, 1, 32768, 65535, 7, 300}},
                          Case{false, "2.5", "0.5", {2.5, 3, 16386.5, 32770, 6, 152.5}}}) {
        dicom::SampleImage im;
        im.sopClassUid = "1.2.840.10008.5.1.4.1.1.2"; // odd length: padded with a zero byte
        im.instanceUid = "1.2.3.4";
        im.modality = "CT";
        im.texts = {{0x0008, 0x0070, "LO", "odd"}, {0x0010, 0x0010, "PN", "A^B"}};
        im.columns = 3;
        im.rows = 2;
        im.pixelSpacing = "0.7\\0.35";
        im.signedPixels = c.signedPixels;
        im.rescaleIntercept = c.intercept;
        im.rescaleSlope = c.slope;
        im.pixels = stored;
        const std::vector<std::uint8_t> bytes = dicom::sampleDicomBytes(im);
        EXPECT_EQ(bytes.size() % 2, 0u);
        const ct::Slice s = ct::readSlice(bytes, "s.dcm");
        EXPECT_EQ(s.columns, 3);
        EXPECT_EQ(s.rows, 2);
        EXPECT_DOUBLE_EQ(s.dy, 0.7);
        EXPECT_DOUBLE_EQ(s.dx, 0.35);
        EXPECT_EQ(s.hu, c.expected) << "intercept '" << c.intercept << "'";
    }
}

TEST(SampleWriter, MatrixMustMatchThePixels)
{
    dicom::SampleImage im;
    im.pixelSpacing = "1\\1";
    for (const auto& [columns, rows, count] : {std::tuple{3, 2, 5}, std::tuple{0, 2, 0}, std::tuple{65536, 1, 65536}}) {
        im.columns = columns;
        im.rows = rows;
        im.pixels.assign(static_cast<std::size_t>(count), 0);
        EXPECT_THROW(dicom::sampleDicomBytes(im), Error) << columns << " x " << rows;
    }
}
