#include "dicom/codecs.h"

#include "common/errors.h"
#include "dicom/walk.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/oflog/oflog.h"

#include <openjpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace tarven::dicom {

namespace {

// A data set that inflates to more than this is refused rather than filling
// the memory: no image a viewer of single files opens comes near it.
constexpr std::uint64_t maxInflated = std::uint64_t{1} << 31;

std::string trimmedUid(std::string_view v)
{
    while (!v.empty() && (v.back() == '\0' || v.back() == ' '))
        v.remove_suffix(1);
    return std::string(v);
}

struct SyntaxInfo {
    std::string_view uid;
    std::string_view name;
    bool encapsulated;
    bool decodable;
};

// Names as the DICOM standard gives them (PS3.6, table A-1), without the
// JPEG process numbers that follow some of them.
constexpr SyntaxInfo syntaxes[] = {
    {"1.2.840.10008.1.2", "Implicit VR Little Endian", false, true},
    {"1.2.840.10008.1.2.1", "Explicit VR Little Endian", false, true},
    {"1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian", false, true},
    {"1.2.840.10008.1.2.2", "Explicit VR Big Endian", false, true},
    {"1.2.840.10008.1.2.4.50", "JPEG Baseline", true, true},
    {"1.2.840.10008.1.2.4.51", "JPEG Extended", true, true},
    {"1.2.840.10008.1.2.4.53", "JPEG Spectral Selection, Non-Hierarchical", true, true},
    {"1.2.840.10008.1.2.4.55", "JPEG Full Progression, Non-Hierarchical", true, true},
    {"1.2.840.10008.1.2.4.57", "JPEG Lossless, Non-Hierarchical", true, true},
    {"1.2.840.10008.1.2.4.70", "JPEG Lossless, Non-Hierarchical, First-Order Prediction", true, true},
    {"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless Image Compression", true, true},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS Lossy (Near-Lossless) Image Compression", true, true},
    {"1.2.840.10008.1.2.4.90", "JPEG 2000 Image Compression (Lossless Only)", true, true},
    {"1.2.840.10008.1.2.4.91", "JPEG 2000 Image Compression", true, true},
    {"1.2.840.10008.1.2.4.92", "JPEG 2000 Part 2 Multi-component Image Compression (Lossless Only)", true, false},
    {"1.2.840.10008.1.2.4.93", "JPEG 2000 Part 2 Multi-component Image Compression", true, false},
    {"1.2.840.10008.1.2.4.94", "JPIP Referenced", true, false},
    {"1.2.840.10008.1.2.4.95", "JPIP Referenced Deflate", true, false},
    {"1.2.840.10008.1.2.4.100", "MPEG2 Main Profile / Main Level", true, false},
    {"1.2.840.10008.1.2.4.101", "MPEG2 Main Profile / High Level", true, false},
    {"1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264 High Profile / Level 4.1", true, false},
    {"1.2.840.10008.1.2.4.103", "MPEG-4 AVC/H.264 BD-compatible High Profile / Level 4.1", true, false},
    {"1.2.840.10008.1.2.4.104", "MPEG-4 AVC/H.264 High Profile / Level 4.2 For 2D Video", true, false},
    {"1.2.840.10008.1.2.4.105", "MPEG-4 AVC/H.264 High Profile / Level 4.2 For 3D Video", true, false},
    {"1.2.840.10008.1.2.4.106", "MPEG-4 AVC/H.264 Stereo High Profile / Level 4.2", true, false},
    {"1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile / Level 5.1", true, false},
    {"1.2.840.10008.1.2.4.108", "HEVC/H.265 Main 10 Profile / Level 5.1", true, false},
    {"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Image Compression (Lossless Only)", true, false},
    {"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 with RPCL Options Image Compression (Lossless Only)", true,
     false},
    {"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000 Image Compression", true, false},
    {"1.2.840.10008.1.2.5", "RLE Lossless", true, true},
};

const SyntaxInfo* syntaxInfo(std::string_view uid)
{
    const std::string u = trimmedUid(uid);
    for (const SyntaxInfo& s : syntaxes)
        if (s.uid == u)
            return &s;
    return nullptr;
}

bool isJpeg2000(std::string_view uid)
{
    const std::string u = trimmedUid(uid);
    return u == "1.2.840.10008.1.2.4.90" || u == "1.2.840.10008.1.2.4.91";
}

std::string syntaxLabel(std::string_view uid)
{
    const std::string u = trimmedUid(uid);
    const std::string_view name = transferSyntaxName(u);
    return name.empty() ? u : std::string(name) + " (" + u + ")";
}

[[noreturn]] void refuse(std::string_view uid, const std::string& why)
{
    throw Error("The pixel data (" + syntaxLabel(uid) + ") could not be decoded: " + why + ". No pixels are shown.");
}

// ---------------------------------------------------------------- zlib

std::vector<std::uint8_t> inflateRaw(std::span<const std::uint8_t> in, int windowBits)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        throw Error("zlib could not be started");
    std::vector<std::uint8_t> out;
    out.resize(std::max<std::size_t>(in.size() * 4, 4096));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), std::numeric_limits<uInt>::max()));
    std::size_t done = 0;
    int rc = Z_OK;
    while (true) {
        if (done == out.size()) {
            if (out.size() >= maxInflated) {
                inflateEnd(&z);
                throw Error("the data set inflates to more than 2 GiB");
            }
            out.resize(std::min<std::uint64_t>(out.size() * 2, maxInflated));
        }
        z.next_out = out.data() + done;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - done, std::numeric_limits<uInt>::max()));
        const uInt before = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        done += before - z.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            inflateEnd(&z);
            throw Error(std::string("the deflated data set is damaged (zlib: ") + (z.msg ? z.msg : "error") + ")");
        }
        if (z.avail_in == 0 && z.avail_out != 0) { // input ended without the end of the stream
            inflateEnd(&z);
            throw Error("the deflated data set ends before its end");
        }
    }
    inflateEnd(&z);
    out.resize(done);
    return out;
}

// ---------------------------------------------------------------- DCMTK

void registerDcmtk()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The decoders' warnings would go to the terminal; our messages say
        // what failed.
        OFLog::configure(OFLogger::OFF_LOG_LEVEL);
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

struct ParsedFile {
    DcmFileFormat format;
    DcmDataset* dataset = nullptr;
    DcmPixelData* pixels = nullptr;
};

// What the decoders are given: the file up to the end of its meta group, its
// top-level image pixel elements (group 0028) and the pixel data with its
// items, each length checked against the bytes there are. The library thus
// never meets a length that points past the file (it would take memory for
// it before finding out), nor the rest of the data set it has no need of.
std::vector<std::uint8_t> decoderInput(std::span<const std::uint8_t> file, std::string_view uid)
{
    const std::int64_t dicm = findDicm(file);
    if (dicm < 0)
        refuse(uid, "no \"DICM\"");
    ElementWalker walker(file, builtinDictionary(), dicm + 4);
    std::vector<std::uint8_t> out;
    const auto copy = [&](std::int64_t from, std::int64_t to) {
        out.insert(out.end(), file.begin() + from, file.begin() + to);
    };
    bool metaDone = false;
    while (auto el = walker.next()) {
        if (!metaDone && el->group != 0x0002) {
            copy(0, el->tagOffset);
            metaDone = true;
        }
        if (el->pixelData) {
            copy(el->tagOffset, el->end);
            if (el->length != -1)
                refuse(uid, "the pixel data is not encapsulated (it has a defined length)");
            // Items: tag FFFE,E000 and a length that the file holds, up to
            // the sequence delimitation item.
            std::int64_t at = el->end;
            const auto size = static_cast<std::int64_t>(file.size());
            const auto u32 = [&](std::int64_t i) {
                return std::uint32_t{file[static_cast<std::size_t>(i)]} | std::uint32_t{file[static_cast<std::size_t>(i) + 1]} << 8 |
                       std::uint32_t{file[static_cast<std::size_t>(i) + 2]} << 16 |
                       std::uint32_t{file[static_cast<std::size_t>(i) + 3]} << 24;
            };
            while (true) {
                if (at + 8 > size)
                    refuse(uid, "the pixel data ends without its sequence delimiter");
                const std::uint32_t tag = u32(at), length = u32(at + 4);
                if (tag == 0xE0DDFFFEu) {
                    copy(at, at + 8);
                    break;
                }
                if (tag != 0xE000FFFEu)
                    refuse(uid, "the pixel data holds something else than fragments");
                if (length == 0xFFFFFFFFu || static_cast<std::int64_t>(length) > size - at - 8)
                    refuse(uid, "a fragment is longer than the rest of the file");
                copy(at, at + 8 + length);
                at += 8 + length;
            }
            return out;
        }
        if (metaDone && el->group == 0x0028 && !el->undefinedLength)
            copy(el->tagOffset, el->end);
    }
    refuse(uid, "no pixel data element");
}

std::unique_ptr<ParsedFile> parseWithDcmtk(std::span<const std::uint8_t> whole, std::string_view uid)
{
    auto p = std::make_unique<ParsedFile>();
    const std::vector<std::uint8_t> file = decoderInput(whole, uid);
    DcmInputBufferStream stream;
    stream.setBuffer(file.data(), static_cast<offile_off_t>(file.size()));
    stream.setEos();
    p->format.transferInit();
    // Every value is read now: a buffer cannot be read again later.
    const OFCondition rc = p->format.read(stream, EXS_Unknown, EGL_noChange, std::numeric_limits<Uint32>::max());
    p->format.transferEnd();
    p->dataset = p->format.getDataset();
    DcmElement* el = nullptr;
    if (!p->dataset || p->dataset->findAndGetElement(DCM_PixelData, el).bad() || !el)
        refuse(uid, rc.bad() ? std::string("the file does not read to its pixel data (") + rc.text() + ")"
                             : std::string("no pixel data element"));
    p->pixels = dynamic_cast<DcmPixelData*>(el);
    if (!p->pixels)
        refuse(uid, "no pixel data element");
    return p;
}

// ---------------------------------------------------------------- OpenJPEG

struct MemoryStream {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

OPJ_SIZE_T opjRead(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (s->pos >= s->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t k = std::min<std::size_t>(n, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, k);
    s->pos += k;
    return k;
}

OPJ_OFF_T opjSkip(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (n < 0) {
        const auto back = std::min<std::size_t>(static_cast<std::size_t>(-n), s->pos);
        s->pos -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const auto k = std::min<std::size_t>(static_cast<std::size_t>(n), s->size - std::min(s->pos, s->size));
    s->pos += k;
    return static_cast<OPJ_OFF_T>(k);
}

OPJ_BOOL opjSeek(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (n < 0 || static_cast<std::size_t>(n) > s->size)
        return OPJ_FALSE;
    s->pos = static_cast<std::size_t>(n);
    return OPJ_TRUE;
}

void opjMessage(const char* text, void* user)
{
    auto* last = static_cast<std::string*>(user);
    *last = text ? text : "";
    while (!last->empty() && (last->back() == '\n' || last->back() == ' '))
        last->pop_back();
}

// opj_codec_t and opj_stream_t are both void: one deleter each.
struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// The fragments of one frame: all of them for a single frame; by the basic
// offset table when it has one entry per frame; one fragment per frame when
// the counts agree; otherwise frames start at a fragment that opens with
// the codestream's SOC and SIZ markers.
std::vector<std::uint8_t> frameFragments(DcmPixelSequence& seq, std::int64_t frame, std::int64_t frames,
                                         std::string_view uid)
{
    const unsigned long count = seq.card();
    if (count < 2)
        refuse(uid, "the pixel data holds no fragment");
    std::vector<std::span<const std::uint8_t>> fragments;
    for (unsigned long i = 1; i < count; ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* data = nullptr;
        if (seq.getItem(item, i).bad() || !item)
            refuse(uid, "a fragment cannot be read");
        const Uint32 len = item->getLength();
        if (len > 0 && (item->getUint8Array(data).bad() || !data))
            refuse(uid, "a fragment cannot be read");
        fragments.emplace_back(data, len);
    }
    std::vector<std::size_t> starts; // index of each frame's first fragment
    if (frames <= 1) {
        starts.push_back(0);
    } else if (static_cast<std::int64_t>(fragments.size()) == frames) {
        for (std::size_t i = 0; i < fragments.size(); ++i)
            starts.push_back(i);
    } else {
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            const auto f = fragments[i];
            if (f.size() >= 4 && f[0] == 0xFF && f[1] == 0x4F && f[2] == 0xFF && f[3] == 0x51)
                starts.push_back(i);
        }
    }
    if (frame < 0 || frame >= static_cast<std::int64_t>(starts.size()))
        refuse(uid, "frame " + std::to_string(frame + 1) + " is not among the fragments");
    const std::size_t from = starts[static_cast<std::size_t>(frame)];
    const std::size_t to = static_cast<std::size_t>(frame) + 1 < starts.size() ? starts[static_cast<std::size_t>(frame) + 1]
                                                                                : fragments.size();
    std::vector<std::uint8_t> out;
    for (std::size_t i = from; i < to; ++i)
        out.insert(out.end(), fragments[i].begin(), fragments[i].end());
    return out;
}

// One frame's compressed bytes, with the image elements its decoding needs
// (an element that is absent reads as 0, samples per pixel as 1).
struct FrameCode {
    std::vector<std::uint8_t> code;
    Uint16 rows = 0, columns = 0, bitsAllocated = 0, samples = 1;
};

FrameCode frameCode(ParsedFile& p, std::string_view uid, std::int64_t frame)
{
    DcmPixelSequence* seq = nullptr;
    if (p.pixels->getEncapsulatedRepresentation(p.dataset->getOriginalXfer(), nullptr, seq).bad() || !seq)
        refuse(uid, "the pixel data is not encapsulated");
    Sint32 frames = 1;
    if (p.dataset->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    FrameCode f;
    f.code = frameFragments(*seq, frame, frames, uid);
    p.dataset->findAndGetUint16(DCM_Rows, f.rows);
    p.dataset->findAndGetUint16(DCM_Columns, f.columns);
    p.dataset->findAndGetUint16(DCM_BitsAllocated, f.bitsAllocated);
    if (p.dataset->findAndGetUint16(DCM_SamplesPerPixel, f.samples).bad())
        f.samples = 1;
    return f;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Checks an RLE frame before the library decodes it: the library's frame
// decoder reads past its input on some damaged segments (found by fuzzing),
// so the header and every segment's runs are walked here first, within
// bounds. A frame of one segment per byte of each sample, offsets inside the
// frame and increasing, and each segment's runs filling exactly one plane.
void checkRleFrame(ParsedFile& p, std::string_view uid, std::int64_t frame)
{
    const FrameCode f = frameCode(p, uid, frame);
    const std::vector<std::uint8_t>& code = f.code;
    const Uint16 rows = f.rows, columns = f.columns, bitsAllocated = f.bitsAllocated, samples = f.samples;
    const std::uint32_t segments = static_cast<std::uint32_t>(samples) * ((bitsAllocated + 7u) / 8u);
    if (code.size() < 64 || segments < 1 || segments > 15 || le32(code, 0) != segments)
        refuse(uid, "the RLE header does not give one segment per byte of each sample");
    const std::size_t plane = static_cast<std::size_t>(rows) * columns;
    for (std::uint32_t i = 0; i < segments; ++i) {
        const std::size_t begin = le32(code, 4 + 4 * i);
        const std::size_t end = i + 1 < segments ? le32(code, 8 + 4 * i) : code.size();
        if (begin < 64 || begin >= end || end > code.size() || (i == 0 && begin != 64))
            refuse(uid, "the RLE segment offsets are not increasing inside the frame");
        std::size_t made = 0, at = begin;
        while (made < plane && at < end) {
            const int n = static_cast<std::int8_t>(code[at++]);
            if (n >= 0) {
                const std::size_t run = static_cast<std::size_t>(n) + 1;
                if (run > end - at)
                    refuse(uid, "an RLE segment ends inside a literal run");
                made += run;
                at += run;
            } else if (n != -128) {
                if (at >= end)
                    refuse(uid, "an RLE segment ends inside a repeated run");
                ++at;
                made += static_cast<std::size_t>(1 - n);
            }
        }
        if (made != plane)
            refuse(uid, "an RLE segment does not fill its plane of " + std::to_string(plane) + " bytes");
    }
}

DecodedFrame decodeJpeg2000(ParsedFile& p, std::string_view uid, std::int64_t frame, std::int64_t expectedBytes)
{
    const FrameCode f = frameCode(p, uid, frame);
    const std::vector<std::uint8_t>& code = f.code;
    const Uint16 rows = f.rows, columns = f.columns, bitsAllocated = f.bitsAllocated, samples = f.samples;
    if (bitsAllocated != 8 && bitsAllocated != 16)
        refuse(uid, "Bits Allocated " + std::to_string(bitsAllocated) + " is not 8 or 16");

    // A JP2 file (with its box structure) or a bare codestream.
    static constexpr std::uint8_t jp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
    const bool jp2 = code.size() >= 8 && std::memcmp(code.data(), jp2Signature, 8) == 0;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    std::string lastError;
    opj_set_error_handler(codec.get(), opjMessage, &lastError);
    opj_set_warning_handler(codec.get(), [](const char*, void*) {}, nullptr);
    opj_set_info_handler(codec.get(), [](const char*, void*) {}, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params))
        refuse(uid, "OpenJPEG could not be started");

    MemoryStream source{code.data(), code.size(), 0};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), code.size());
    opj_stream_set_read_function(stream.get(), opjRead);
    opj_stream_set_skip_function(stream.get(), opjSkip);
    opj_stream_set_seek_function(stream.get(), opjSeek);

    opj_image_t* raw = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &raw);
    std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
    if (!header || !image)
        refuse(uid, "OpenJPEG: " + (lastError.empty() ? std::string("no codestream header") : lastError));
    // The decode writes whole components: refuse a header that does not
    // describe this image before memory for it is taken.
    if (image->numcomps != samples || image->x1 - image->x0 != columns || image->y1 - image->y0 != rows)
        refuse(uid, "the codestream describes " + std::to_string(image->x1 - image->x0) + " x " +
                        std::to_string(image->y1 - image->y0) + " pixels of " + std::to_string(image->numcomps) +
                        " components, the file " + std::to_string(columns) + " x " + std::to_string(rows) + " of " +
                        std::to_string(samples));
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        refuse(uid, "OpenJPEG: " + (lastError.empty() ? std::string("the codestream does not decode") : lastError));

    const std::size_t pixels = std::size_t{rows} * columns;
    const std::size_t bytesPerSample = bitsAllocated / 8;
    DecodedFrame out;
    out.samplesPerPixel = samples;
    out.bytes.assign(pixels * samples * bytesPerSample, 0);
    if (static_cast<std::int64_t>(out.bytes.size()) != expectedBytes)
        refuse(uid, "the decoded frame has another size than the file describes");
    for (std::uint32_t c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.w != columns || comp.h != rows || comp.dx != 1 || comp.dy != 1 || !comp.data)
            refuse(uid, "a component is subsampled");
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto v = static_cast<std::uint32_t>(comp.data[i]);
            std::uint8_t* dst = out.bytes.data() + (i * samples + c) * bytesPerSample;
            dst[0] = static_cast<std::uint8_t>(v);
            if (bytesPerSample == 2)
                dst[1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    // With its colour transform undone the data is RGB.
    OFString photometric;
    p.dataset->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    out.photometric = photometric.c_str();
    if (samples == 3 && (out.photometric == "YBR_ICT" || out.photometric == "YBR_RCT"))
        out.photometric = "RGB";
    return out;
}

} // namespace

// ---------------------------------------------------------------- public

MetaGroup readMetaGroup(std::span<const std::uint8_t> bytes, const Dictionary& dict)
{
    MetaGroup meta;
    const std::int64_t dicm = findDicm(bytes);
    if (dicm < 0)
        return meta;
    ElementWalker walker(bytes, dict, dicm + 4);
    std::int64_t end = dicm + 4;
    while (true) {
        const std::int64_t at = walker.position();
        auto el = walker.next();
        if (!el || el->group != 0x0002) {
            end = el ? at : end;
            break;
        }
        if (el->element == 0x0010 && el->valueSize > 0)
            meta.transferSyntax = trimmedUid(std::string_view(reinterpret_cast<const char*>(bytes.data() + el->valueOffset),
                                                              static_cast<std::size_t>(el->valueSize)));
        end = el->end;
        if (el->pixelData)
            break;
    }
    meta.end = end;
    return meta;
}

std::optional<std::vector<std::uint8_t>> inflatedFile(std::span<const std::uint8_t> bytes, const Dictionary& dict)
{
    const MetaGroup meta = readMetaGroup(bytes, dict);
    if (meta.end < 0 || meta.transferSyntax != deflatedUid)
        return std::nullopt;
    const auto rest = bytes.subspan(static_cast<std::size_t>(meta.end));
    std::vector<std::uint8_t> data;
    try {
        data = inflateRaw(rest, -MAX_WBITS);
    } catch (const Error& raw) {
        // Some writers put a zlib header in front of the deflated stream.
        try {
            data = inflateRaw(rest, MAX_WBITS);
        } catch (const Error&) {
            throw Error("The data set (" + syntaxLabel(deflatedUid) + ") could not be inflated: " + raw.what() + ".");
        }
    }
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + meta.end);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> deflatedFile(std::span<const std::uint8_t> inflated, const Dictionary& dict)
{
    const MetaGroup meta = readMetaGroup(inflated, dict);
    if (meta.end < 0)
        return std::vector<std::uint8_t>(inflated.begin(), inflated.end());
    const auto rest = inflated.subspan(static_cast<std::size_t>(meta.end));
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error("zlib could not be started");
    std::vector<std::uint8_t> out(inflated.begin(), inflated.begin() + meta.end);
    const std::size_t head = out.size();
    out.resize(head + deflateBound(&z, static_cast<uLong>(rest.size())));
    z.next_in = const_cast<Bytef*>(rest.data());
    z.avail_in = static_cast<uInt>(rest.size());
    z.next_out = out.data() + head;
    z.avail_out = static_cast<uInt>(out.size() - head);
    const int rc = deflate(&z, Z_FINISH);
    const std::size_t written = out.size() - head - z.avail_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw Error("the data set could not be deflated again");
    out.resize(head + written);
    return out;
}

std::string_view transferSyntaxName(std::string_view uid)
{
    const SyntaxInfo* s = syntaxInfo(uid);
    return s ? s->name : std::string_view();
}

bool encapsulatedSyntax(std::string_view uid)
{
    const SyntaxInfo* s = syntaxInfo(uid);
    return s && s->encapsulated;
}

bool decodableSyntax(std::string_view uid)
{
    const SyntaxInfo* s = syntaxInfo(uid);
    return s && s->decodable;
}

DecodedFrame decodeFrame(std::span<const std::uint8_t> file, std::string_view uid, std::int64_t frame,
                         std::int64_t expectedBytes)
{
    if (!decodableSyntax(uid))
        refuse(uid, "no decoder for this transfer syntax is available");
    if (expectedBytes <= 0 || expectedBytes > maxFrameBytes)
        refuse(uid, "the frame size " + std::to_string(expectedBytes) + " bytes is out of range");
    registerDcmtk();
    std::unique_ptr<ParsedFile> p = parseWithDcmtk(file, uid);
    if (isJpeg2000(uid))
        return decodeJpeg2000(*p, uid, frame, expectedBytes);
    if (uid == "1.2.840.10008.1.2.5")
        checkRleFrame(*p, uid, frame);

    Uint32 size = 0;
    if (p->pixels->getUncompressedFrameSize(p->dataset, size).bad() || size < expectedBytes)
        refuse(uid, "the frame size cannot be determined");
    DecodedFrame out;
    out.bytes.assign(size + (size & 1u), 0);
    Uint32 startFragment = 0;
    OFString colorModel;
    const OFCondition rc = p->pixels->getUncompressedFrame(p->dataset, static_cast<Uint32>(frame), startFragment,
                                                           out.bytes.data(), static_cast<Uint32>(out.bytes.size()),
                                                           colorModel);
    if (rc.bad())
        refuse(uid, std::string("DCMTK: ") + rc.text());
    out.bytes.resize(static_cast<std::size_t>(expectedBytes));
    Uint16 samples = 1, planar = 0;
    if (p->dataset->findAndGetUint16(DCM_SamplesPerPixel, samples).bad())
        samples = 1;
    if (p->dataset->findAndGetUint16(DCM_PlanarConfiguration, planar).bad())
        planar = 0;
    out.samplesPerPixel = samples;
    out.planar = planar == 1;
    out.photometric = colorModel.c_str();
    return out;
}

} // namespace tarven::dicom
