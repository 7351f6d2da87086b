// Compressed and deflated real files: decoded pixels against the originals
// (lossless copies made at run time with DCMTK's and OpenJPEG's encoders) and
// against the libraries' own command-line decoders (lossy files).
#include "dicom/anonymise.h"
#include "dicom/codecs.h"
#include "dicom/dicomfile.h"
#include "common/errors.h"
#include "io/rawload.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace tarven;
using namespace tarven::dicom;
namespace fs = std::filesystem;

namespace {

const fs::path corpus = "/usr/lib/python3/dist-packages/pydicom/data/test_files";
const fs::path fixtures = fs::path(TARVEN_TEST_DATA_DIR) / "dicom" / "make_fixtures.py";

int run(const std::string& cmd)
{
    const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    return rc;
}

bool toolsPresent()
{
    return fs::exists(corpus / "CT_small.dcm") && fs::exists("/usr/bin/dcmcjpeg") && fs::exists("/usr/bin/dcmcrle") &&
           fs::exists("/usr/bin/dcmcjpls") && fs::exists("/usr/bin/opj_compress") && fs::exists("/usr/bin/python3");
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

class TempDir {
public:
    TempDir()
    {
        std::string t = (fs::temp_directory_path() / "tarven-decode-XXXXXX").string();
        if (::mkdtemp(t.data()))
            path_ = t;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Loaded {
    ByteBuffer bytes;
    LoadedDicom file;
    PreparedFrame frame;
    std::vector<std::int16_t> pixels; // the frame as every reader reads it
    std::string summary;              // what the load adds to the summary
};

// The load as the window and the command run it, then the frame's words by
// the pixel rule (signed, swapped for big-endian data left in the file).
Loaded load(const fs::path& path, std::int64_t frame = 1)
{
    Loaded l;
    l.bytes = readWholeFile(path.string());
    l.file = readDicomFile(l.bytes, builtinDictionary(), false);
    l.frame = showFrame(l.bytes, l.file, frame);
    l.summary = loadSummary(l.file, l.frame);
    const bool swap = l.file.walk.syntax == Syntax::ExplicitBig && !l.frame.appended;
    const std::int64_t n = l.file.module.rows * l.file.module.columns;
    for (std::int64_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(l.frame.header + 2 * i);
        if (at + 1 >= l.bytes.size())
            break;
        const std::uint8_t lo = swap ? l.bytes[at + 1] : l.bytes[at], hi = swap ? l.bytes[at] : l.bytes[at + 1];
        l.pixels.push_back(static_cast<std::int16_t>(lo | hi << 8));
    }
    return l;
}

std::string decodedLine(std::string_view uid)
{
    return "Decoded : " + std::string(transferSyntaxName(uid)) + " (" + std::string(uid) + ")\r\n";
}

} // namespace

// Every lossless syntax gives back the original's values exactly: DCMTK's
// encoders and OpenJPEG's make the copies, pydicom's corpus adds its own.
TEST(DecodeRealFiles, LosslessCopiesGiveTheOriginalPixels)
{
    if (!toolsPresent())
        GTEST_SKIP() << "pydicom's corpus, DCMTK's or OpenJPEG's tools are missing";
    TempDir tmp;
    ASSERT_FALSE(tmp.path().empty());
    struct Case {
        std::string source, make, uid;
    };
    const Case cases[] = {
        {"CT_small.dcm", "dcmcjpeg +e1", "1.2.840.10008.1.2.4.70"},
        {"CT_small.dcm", "dcmcjpeg +el", "1.2.840.10008.1.2.4.57"},
        {"CT_small.dcm", "dcmcrle", "1.2.840.10008.1.2.5"},
        {"CT_small.dcm", "dcmcjpls", "1.2.840.10008.1.2.4.80"},
        {"CT_small.dcm", "j2k", "1.2.840.10008.1.2.4.90"},
        {"MR_small.dcm", "dcmcjpeg +e1", "1.2.840.10008.1.2.4.70"},
        {"MR_small_bigendian.dcm", "dcmcrle", "1.2.840.10008.1.2.5"},
        {"MR_small.dcm", "corpus MR_small_RLE.dcm", "1.2.840.10008.1.2.5"},
        {"MR_small.dcm", "corpus MR_small_jpeg_ls_lossless.dcm", "1.2.840.10008.1.2.4.80"},
        {"MR_small.dcm", "corpus MR_small_jp2klossless.dcm", "1.2.840.10008.1.2.4.90"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " " + c.make);
        fs::path copy = tmp.path() / ("copy" + std::to_string(k++) + ".dcm");
        if (c.make.starts_with("corpus "))
            copy = corpus / c.make.substr(7);
        else if (c.make == "j2k")
            ASSERT_EQ(run("/usr/bin/python3 " + q(fixtures) + " j2k " + q(corpus / c.source) + " " + q(copy)), 0);
        else
            ASSERT_EQ(run("/usr/bin/" + c.make + " " + q(corpus / c.source) + " " + q(copy)), 0);
        const Loaded original = load(corpus / c.source);
        const Loaded decoded = load(copy);
        EXPECT_EQ(decoded.file.module.transferSyntax, c.uid);
        EXPECT_TRUE(decoded.frame.decoded);
        EXPECT_TRUE(decoded.frame.appended);
        // The decoded words follow the file's own bytes: the walk still
        // lists the file, and the header points past its end.
        EXPECT_GE(decoded.frame.header, decoded.file.dataSize + 1);
        EXPECT_EQ(decoded.summary, decodedLine(c.uid));
        ASSERT_EQ(original.pixels.size(), std::size_t(original.file.module.rows * original.file.module.columns));
        EXPECT_EQ(decoded.pixels, original.pixels);
    }
}

// Lossy files decode as the library's own command-line decoders decode them.
TEST(DecodeRealFiles, LossyFilesMatchTheLibraryDecoders)
{
    if (!toolsPresent() || !fs::exists("/usr/bin/dcmdjpeg") || !fs::exists("/usr/bin/opj_decompress"))
        GTEST_SKIP() << "pydicom's corpus, DCMTK's or OpenJPEG's tools are missing";
    TempDir tmp;
    for (const char* name : {"JPEG-lossy.dcm", "JPGExtended.dcm"}) {
        SCOPED_TRACE(name);
        const fs::path plain = tmp.path() / (std::string(name) + ".plain.dcm");
        ASSERT_EQ(run("/usr/bin/dcmdjpeg " + q(corpus / name) + " " + q(plain)), 0);
        const Loaded decoded = load(corpus / name);
        EXPECT_EQ(decoded.summary, decodedLine("1.2.840.10008.1.2.4.51"));
        EXPECT_EQ(decoded.pixels, load(plain).pixels);
    }
    // JPEG 2000 (lossy): OpenJPEG's own decoder on the file's codestream.
    const fs::path code = tmp.path() / "frame.j2k", out = tmp.path() / "frame.rawl";
    ASSERT_EQ(run("/usr/bin/python3 " + q(fixtures) + " codestream " + q(corpus / "JPEG2000.dcm") + " " + q(code)), 0);
    ASSERT_EQ(run("/usr/bin/opj_decompress -i " + q(code) + " -o " + q(out)), 0);
    const ByteBuffer raw = readWholeFile(out.string());
    const Loaded decoded = load(corpus / "JPEG2000.dcm");
    EXPECT_EQ(decoded.summary, decodedLine("1.2.840.10008.1.2.4.91"));
    ASSERT_EQ(raw.size(), decoded.pixels.size() * 2);
    std::vector<std::int16_t> expected(raw.size() / 2);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<std::int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    EXPECT_EQ(decoded.pixels, expected);
}

// Frames of a multi-frame file, native and compressed: frame k holds the
// source frame plus 100 (k - 1); a frame beyond the last is refused.
// Damaged RLE frames are refused with a message before the library decodes
// them: its frame decoder reads past its input on some of them (a fuzzer
// found one whose segments do not fill their planes).
TEST(DecodeRealFiles, DamagedRleFramesAreRefused)
{
    if (!toolsPresent())
        GTEST_SKIP() << "pydicom's corpus or DCMTK's tools are missing";
    TempDir tmp;
    ASSERT_FALSE(tmp.path().empty());
    const fs::path copy = tmp.path() / "rle.dcm";
    ASSERT_EQ(run("/usr/bin/dcmcrle " + q(corpus / "CT_small.dcm") + " " + q(copy)), 0);
    const ByteBuffer good = readWholeFile(copy.string());
    // The RLE header: the first fragment after the pixel data's offset table.
    const std::uint8_t pixelTag[] = {0xE0, 0x7F, 0x10, 0x00};
    const auto tag = std::search(good.begin(), good.end(), std::begin(pixelTag), std::end(pixelTag));
    ASSERT_NE(tag, good.end());
    const std::size_t bot = static_cast<std::size_t>(tag - good.begin()) + 12;
    const std::size_t botLength = good[bot + 4] | good[bot + 5] << 8;
    const std::size_t header = bot + 8 + botLength + 8;
    ASSERT_LT(header + 64, good.size());
    const auto put32 = [](ByteBuffer& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::uint32_t second = good[header + 8] | good[header + 9] << 8 | good[header + 10] << 16;
    struct Case {
        const char* damage;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"three segments for one 16-bit sample", header, 3},
        {"the second segment before the first", header + 8, 32},
        {"the first segment cut short", header + 8, 64 + 10},
        {"the second segment past the frame", header + 8, second + 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        ByteBuffer bytes = good;
        put32(bytes, c.at, c.value);
        const LoadedDicom file = readDicomFile(bytes, builtinDictionary(), false);
        try {
            showFrame(bytes, file, 1);
            ADD_FAILURE() << "a damaged RLE frame was decoded";
        } catch (const tarven::Error& e) {
            EXPECT_NE(std::string(e.what()).find("RLE"), std::string::npos) << e.what();
        }
    }
}

TEST(DecodeRealFiles, FramesOfMultiFrameFiles)
{
    if (!toolsPresent())
        GTEST_SKIP() << "pydicom's corpus, DCMTK's tools or python3 are missing";
    TempDir tmp;
    const fs::path native = tmp.path() / "three.dcm";
    ASSERT_EQ(run("/usr/bin/python3 " + q(fixtures) + " multiframe " + q(corpus / "CT_small.dcm") + " " + q(native) + " 3"), 0);
    const fs::path rle = tmp.path() / "three_rle.dcm", jls = tmp.path() / "three_jls.dcm",
                   jpeg = tmp.path() / "three_jpeg.dcm";
    ASSERT_EQ(run("/usr/bin/dcmcrle " + q(native) + " " + q(rle)), 0);
    ASSERT_EQ(run("/usr/bin/dcmcjpls " + q(native) + " " + q(jls)), 0);
    ASSERT_EQ(run("/usr/bin/dcmcjpeg " + q(native) + " " + q(jpeg)), 0);
    const Loaded first = load(corpus / "CT_small.dcm");
    for (const fs::path& file : {native, rle, jls, jpeg}) {
        SCOPED_TRACE(file.filename().string());
        for (std::int64_t frame = 1; frame <= 3; ++frame) {
            const Loaded l = load(file, frame);
            EXPECT_NE(l.summary.find("Frames : 3\r\n"), std::string::npos);
            ASSERT_EQ(l.pixels.size(), first.pixels.size());
            for (std::size_t i = 0; i < l.pixels.size(); ++i)
                ASSERT_EQ(l.pixels[i], first.pixels[i] + 100 * (frame - 1)) << "pixel " << i << " of frame " << frame;
        }
        Loaded l = load(file);
        try {
            (void)showFrame(l.bytes, l.file, 4);
            ADD_FAILURE() << "frame 4 was shown";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Frame 4 is out of range: the file holds 3 frames.");
        }
    }
}

// A deflated data set is inflated before the walk: the elements and pixels
// are those of DCMTK's explicit little-endian copy, and the anonymised copy,
// deflated again, inflates to the anonymised inflated data set.
TEST(DecodeRealFiles, DeflatedDataSetIsInflated)
{
    if (!toolsPresent() || !fs::exists("/usr/bin/dcmconv"))
        GTEST_SKIP() << "pydicom's corpus or dcmconv is missing";
    TempDir tmp;
    const fs::path plain = tmp.path() / "plain.dcm";
    ASSERT_EQ(run("/usr/bin/dcmconv +te " + q(corpus / "image_dfl.dcm") + " " + q(plain)), 0);
    const Loaded inflated = load(corpus / "image_dfl.dcm");
    const Loaded reference = load(plain);
    EXPECT_TRUE(inflated.file.deflated);
    ASSERT_TRUE(inflated.file.walk.pixelOffset);
    EXPECT_EQ(inflated.summary, decodedLine(deflatedUid) + "Pixels : 8-bit, widened to 16 bits\r\n");
    EXPECT_EQ(inflated.pixels, reference.pixels);
    EXPECT_EQ(inflated.file.module.rows, 512);
    std::vector<std::string> ours, theirs;
    for (const TagRow& r : inflated.file.walk.rows)
        if (r.group != 0x0002)
            ours.push_back(hex4(r.group) + hex4(r.element) + r.vr + r.data.value_or(""));
    for (const TagRow& r : reference.file.walk.rows)
        if (r.group != 0x0002)
            theirs.push_back(hex4(r.group) + hex4(r.element) + r.vr + r.data.value_or(""));
    EXPECT_EQ(ours, theirs);

    const std::vector<std::uint8_t> data(inflated.bytes.begin(), inflated.bytes.begin() + inflated.file.dataSize);
    const AnonymisedCopy copy = anonymisedCopy(data, static_cast<std::int64_t>(data.size()), builtinDictionary());
    EXPECT_GT(copy.valuesReplaced, 0);
    const std::vector<std::uint8_t> written = deflatedFile(copy.bytes, builtinDictionary());
    const auto again = inflatedFile(written, builtinDictionary());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, copy.bytes);
}

// rtdose_rle.dcm carries the patient's name and ID as explicit UN values:
// the copy overwrites them, byte for byte, and keeps everything else.
TEST(DecodeRealFiles, AnonymisedCopyOverwritesUnknownValuesOfThePatientGroup)
{
    if (!fs::exists(corpus / "rtdose_rle.dcm"))
        GTEST_SKIP() << "pydicom's corpus is missing";
    const ByteBuffer in = readWholeFile((corpus / "rtdose_rle.dcm").string());
    const AnonymisedCopy copy = anonymisedCopy(in, static_cast<std::int64_t>(in.size()), builtinDictionary());
    const std::string text(copy.bytes.begin(), copy.bytes.end());
    const std::string original(in.begin(), in.end());
    ASSERT_NE(original.find("Lastname^Firstname"), std::string::npos);
    EXPECT_EQ(text.find("Lastname^Firstname"), std::string::npos);
    EXPECT_EQ(text.find("id11111"), std::string::npos);
    ASSERT_EQ(copy.bytes.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (copy.bytes[i] != in[i]) {
            EXPECT_EQ(copy.bytes[i], '1') << "byte " << i;
        }
    }
    for (const std::string value : {"Lastname^Firstname", "id11111"}) {
        const std::size_t at = original.find(value);
        EXPECT_EQ(text.substr(at, value.size()), std::string(value.size(), '1')) << value;
    }
}
