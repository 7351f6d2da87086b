// The decoders of compressed pixel data and the character-set converter, on
// DCMTK and OpenJPEG: linked into a program or built as the module
// tarven-decoders.so (see dicom/decoder_module.h). Nothing of our engines is
// used here, so the module stands on the libraries alone.
#include "dicom/decoder_module.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmdata/dcspchrs.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/oflog/oflog.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

namespace tarven::dicom {

namespace {

// Why a frame is refused; the caller puts it into the user's message.
struct Refusal {
    // Text for the user's message; decodeFrameEntry returns it as its result string.
    std::string why;
};

// Every refusal in this file leaves through here, and decodeFrameEntry catches it, so a refused
// frame never escapes the module as an exception.
[[noreturn]] void refuse(const std::string& why)
{
    throw Refusal{why};
}

// ---------------------------------------------------------------- DCMTK

void registerDcmtk()
{
    // std::call_once makes any later or concurrent caller wait for the first registration and then
    // skip it, so the codecs are registered once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        // The decoders' warnings would go to the terminal; our messages say
        // what failed.
        OFLog::configure(OFLogger::OFF_LOG_LEVEL);
        // Fills DCMTK's codec list with the JPEG, JPEG-LS and RLE decoders, from which
        // getUncompressedFrame picks by transfer syntax; JPEG 2000 goes to OpenJPEG below instead.
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

// dataset and pixels point into format, so they are valid only while this object lives and stays
// where it is; parseWithDcmtk therefore builds it on the heap.
struct ParsedFile {
    DcmFileFormat format;
    DcmDataset* dataset = nullptr;
    DcmPixelData* pixels = nullptr;
};

// What the decoders are given: the file up to the end of its meta group, its

std::unique_ptr<ParsedFile> parseWithDcmtk(std::span<const std::uint8_t> file)
{
    auto p = std::make_unique<ParsedFile>();
    DcmInputBufferStream stream;
    stream.setBuffer(file.data(), static_cast<offile_off_t>(file.size()));
    // Marks the buffer as the whole input, so the read takes its end as the end of the file.
    stream.setEos();
    p->format.transferInit();
    // Every value is read now: a buffer cannot be read again later.
    const OFCondition rc = p->format.read(stream, EXS_Unknown, EGL_noChange, std::numeric_limits<Uint32>::max());
    p->format.transferEnd();
    p->dataset = p->format.getDataset();
    DcmElement* el = nullptr;
    if (!p->dataset || p->dataset->findAndGetElement(DCM_PixelData, el).bad() || !el)
        refuse(rc.bad() ? std::string("the file does not read to its pixel data (") + rc.text() + ")"
                             : std::string("no pixel data element"));
    // An element under the pixel data tag that is not of DCMTK's pixel data class is refused like
    // a missing one.
    p->pixels = dynamic_cast<DcmPixelData*>(el);
    if (!p->pixels)
        refuse("no pixel data element");
    return p;
}


// ---------------------------------------------------------------- OpenJPEG

struct MemoryStream {
    const std::uint8_t* data;
    std::size_t size;
    // pos lies in 0..size; opjSeek keeps it there.
    std::size_t pos;
};

// Copies min(n, remaining) bytes and returns that count; at the end it returns (OPJ_SIZE_T)-1,
// which OpenJPEG reads as end of stream. With size 100, pos 90 and n 64, it copies 10 and the next
// call returns -1.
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

// Returns the distance actually moved, clamped at both ends: at pos 10 a skip of -25 moves back 10
// and returns -10; at pos 95 of 100 a skip of 20 returns 5.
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

// Allows a seek to exactly size (the end) but refuses a negative or larger offset, leaving pos
// unchanged.
OPJ_BOOL opjSeek(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (n < 0 || static_cast<std::size_t>(n) > s->size)
        return OPJ_FALSE;
    s->pos = static_cast<std::size_t>(n);
    return OPJ_TRUE;
}

// Keeps only the latest error text; trailing newlines and spaces are cut so that it reads inside
// the "OpenJPEG: ..." refusal, and a null text leaves it empty.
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
std::vector<std::uint8_t> frameFragments(DcmPixelSequence& seq, std::int64_t frame, std::int64_t frames)
{
    // card counts the basic offset table item at index 0 as well, so fewer than 2 items means no
    // fragment; the loop below starts at 1 for the same reason.
    const unsigned long count = seq.card();
    if (count < 2)
        refuse("the pixel data holds no fragment");
    std::vector<std::span<const std::uint8_t>> fragments;
    for (unsigned long i = 1; i < count; ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* data = nullptr;
        if (seq.getItem(item, i).bad() || !item)
            refuse("a fragment cannot be read");
        const Uint32 len = item->getLength();
        // A fragment of length 0 is kept as an empty span (data stays null), so fragment indices
        // still match item order.
        if (len > 0 && (item->getUint8Array(data).bad() || !data))
            refuse("a fragment cannot be read");
        fragments.emplace_back(data, len);
    }
    std::vector<std::size_t> starts; // index of each frame's first fragment
    // For a single frame, start 0 with no second start makes every fragment part of the frame.
    if (frames <= 1) {
        starts.push_back(0);
    } else if (static_cast<std::int64_t>(fragments.size()) == frames) {
        for (std::size_t i = 0; i < fragments.size(); ++i)
            starts.push_back(i);
    } else {
        // Otherwise a frame starts at each fragment that opens with the SOC marker (FF 4F)
        // followed by SIZ (FF 51). For fragments [SOC, x, SOC, y] and frame 1, starts are {0, 2},
        // and fragments 2 and 3 are joined.
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            const auto f = fragments[i];
            if (f.size() >= 4 && f[0] == 0xFF && f[1] == 0x4F && f[2] == 0xFF && f[3] == 0x51)
                starts.push_back(i);
        }
    }
    // frame counts from 0 here; the message adds 1.
    if (frame < 0 || frame >= static_cast<std::int64_t>(starts.size()))
        refuse("frame " + std::to_string(frame + 1) + " is not among the fragments");
    const std::size_t from = starts[static_cast<std::size_t>(frame)];
    // A frame ends at the next frame's first fragment, and the last frame at the last fragment.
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

FrameCode frameCode(ParsedFile& p, std::int64_t frame)
{
    DcmPixelSequence* seq = nullptr;
    // Native, not encapsulated, pixel data fails here, which is why the refusal names
    // encapsulation.
    if (p.pixels->getEncapsulatedRepresentation(p.dataset->getOriginalXfer(), nullptr, seq).bad() || !seq)
        refuse("the pixel data is not encapsulated");
    Sint32 frames = 1;
    // A Number of Frames that is absent, unreadable or below 1 counts as one frame.
    if (p.dataset->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    FrameCode f;
    f.code = frameFragments(*seq, frame, frames);
    // The results are not checked: an absent element leaves 0, which the decoders refuse later (0
    // bits allocated gives no RLE segment and is not 8 or 16 for JPEG 2000).
    p.dataset->findAndGetUint16(DCM_Rows, f.rows);
    p.dataset->findAndGetUint16(DCM_Columns, f.columns);
    p.dataset->findAndGetUint16(DCM_BitsAllocated, f.bitsAllocated);
    if (p.dataset->findAndGetUint16(DCM_SamplesPerPixel, f.samples).bad())
        f.samples = 1;
    return f;
}

// Reads 4 little-endian bytes at at..at+3; the caller must have checked that they exist
// (checkRleFrame's 64-byte minimum covers every header read).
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
void checkRleFrame(ParsedFile& p, std::int64_t frame)
{
    const FrameCode f = frameCode(p, frame);
    const std::vector<std::uint8_t>& code = f.code;
    const Uint16 rows = f.rows, columns = f.columns, bitsAllocated = f.bitsAllocated, samples = f.samples;
    // One segment per byte of each sample: 8-bit RGB gives 3 × 1 = 3, 16-bit grey 1 × 2 = 2.
    const std::uint32_t segments = static_cast<std::uint32_t>(samples) * ((bitsAllocated + 7u) / 8u);
    // The 64-byte header holds the segment count and 15 offsets, so a frame shorter than that, or
    // one needing more than 15 segments, cannot be described.
    if (code.size() < 64 || segments < 1 || segments > 15 || le32(code, 0) != segments)
        refuse("the RLE header does not give one segment per byte of each sample");
    // Each segment must decode to one byte per pixel: 512 × 512 gives 262144 bytes.
    const std::size_t plane = static_cast<std::size_t>(rows) * columns;
    for (std::uint32_t i = 0; i < segments; ++i) {
        const std::size_t begin = le32(code, 4 + 4 * i);
        // The last segment runs to the end of the frame; the others end where the next begins, and
        // the first must start right after the header at 64.
        const std::size_t end = i + 1 < segments ? le32(code, 8 + 4 * i) : code.size();
        if (begin < 64 || begin >= end || end > code.size() || (i == 0 && begin != 64))
            refuse("the RLE segment offsets are not increasing inside the frame");
        std::size_t made = 0, at = begin;
        // Bytes after a filled plane are not read; a run that overshoots the plane leaves made
        // above plane and is refused below.
        while (made < plane && at < end) {
            // PackBits control byte: 0..127 copies the next n + 1 bytes, -1..-127 repeats the next
            // byte 1 - n times (-3 gives 4 bytes), and -128 does nothing.
            const int n = static_cast<std::int8_t>(code[at++]);
            if (n >= 0) {
                const std::size_t run = static_cast<std::size_t>(n) + 1;
                if (run > end - at)
                    refuse("an RLE segment ends inside a literal run");
                made += run;
                at += run;
            } else if (n != -128) {
                if (at >= end)
                    refuse("an RLE segment ends inside a repeated run");
                ++at;
                made += static_cast<std::size_t>(1 - n);
            }
        }
        if (made != plane)
            refuse("an RLE segment does not fill its plane of " + std::to_string(plane) + " bytes");
    }
}

// Decodes one frame with OpenJPEG in three steps: header, a size check against the data set, then
// the decode; it returns interleaved little-endian samples.
DecodedFrame decodeJpeg2000(ParsedFile& p, std::int64_t frame, std::int64_t expectedBytes)
{
    const FrameCode f = frameCode(p, frame);
    const std::vector<std::uint8_t>& code = f.code;
    const Uint16 rows = f.rows, columns = f.columns, bitsAllocated = f.bitsAllocated, samples = f.samples;
    if (bitsAllocated != 8 && bitsAllocated != 16)
        refuse("Bits Allocated " + std::to_string(bitsAllocated) + " is not 8 or 16");

    // A JP2 file (with its box structure) or a bare codestream.
    static constexpr std::uint8_t jp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
    // A frame opening with the JP2 signature box goes to the JP2 decoder; any other is decoded as
    // a bare codestream.
    const bool jp2 = code.size() >= 8 && std::memcmp(code.data(), jp2Signature, 8) == 0;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    std::string lastError;
    opj_set_error_handler(codec.get(), opjMessage, &lastError);
    // Warnings and information are dropped; the captureless lambdas convert to the plain function
    // pointers OpenJPEG expects.
    opj_set_warning_handler(codec.get(), [](const char*, void*) {}, nullptr);
    opj_set_info_handler(codec.get(), [](const char*, void*) {}, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params))
        refuse("OpenJPEG could not be started");

    // source is declared before stream, so the stream is destroyed first and never outlives the
    // memory it reads.
    MemoryStream source{code.data(), code.size(), 0};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    // The length tells OpenJPEG where the data ends, in addition to the read callback's end
    // signal.
    opj_stream_set_user_data_length(stream.get(), code.size());
    opj_stream_set_read_function(stream.get(), opjRead);
    opj_stream_set_skip_function(stream.get(), opjSkip);
    opj_stream_set_seek_function(stream.get(), opjSeek);

    opj_image_t* raw = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &raw);
    // The image is owned from here on, so it is freed whatever the header read did.
    std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
    if (!header || !image)
        refuse("OpenJPEG: " + (lastError.empty() ? std::string("no codestream header") : lastError));
    // The decode writes whole components: refuse a header that does not
    // describe this image before memory for it is taken.
    if (image->numcomps != samples || image->x1 - image->x0 != columns || image->y1 - image->y0 != rows)
        refuse("the codestream describes " + std::to_string(image->x1 - image->x0) + " x " +
                        std::to_string(image->y1 - image->y0) + " pixels of " + std::to_string(image->numcomps) +
                        " components, the file " + std::to_string(columns) + " x " + std::to_string(rows) + " of " +
                        std::to_string(samples));
    // opj_end_decompress reads the codestream to its end; a failure there refuses the frame as
    // well.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        refuse("OpenJPEG: " + (lastError.empty() ? std::string("the codestream does not decode") : lastError));

    const std::size_t pixels = std::size_t{rows} * columns;
    const std::size_t bytesPerSample = bitsAllocated / 8;
    DecodedFrame out;
    out.samplesPerPixel = samples;
    // pixels × samples × bytes per sample: 512 × 512 × 1 × 2 = 524288, which must equal what the
    // caller expects.
    out.bytes.assign(pixels * samples * bytesPerSample, 0);
    if (static_cast<std::int64_t>(out.bytes.size()) != expectedBytes)
        refuse("the decoded frame has another size than the file describes");
    for (std::uint32_t c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // Only full-size components are taken; the copy below reads rows × columns values from
        // each one.
        if (comp.w != columns || comp.h != rows || comp.dx != 1 || comp.dy != 1 || !comp.data)
            refuse("a component is subsampled");
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto v = static_cast<std::uint32_t>(comp.data[i]);
            // Samples are interleaved, low byte first: pixel 1, component 2 of 3, at 2 bytes each
            // lands at (1 × 3 + 2) × 2 = 10; values are cut to 8 or 16 bits.
            std::uint8_t* dst = out.bytes.data() + (i * samples + c) * bytesPerSample;
            dst[0] = static_cast<std::uint8_t>(v);
            if (bytesPerSample == 2)
                dst[1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    // With its colour transform undone the data is RGB.
    OFString photometric;
    // An absent Photometric Interpretation leaves an empty string.
    p.dataset->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    out.photometric = photometric.c_str();
    if (samples == 3 && (out.photometric == "YBR_ICT" || out.photometric == "YBR_RCT"))
        out.photometric = "RGB";
    return out;
}

// Returns an empty string on success with out filled, or the reason the frame was refused; frame
// counts from 0, as frameFragments and getUncompressedFrame take it.
std::string decodeFrameEntry(std::span<const std::uint8_t> input, std::string_view uid, std::int64_t frame,
                             std::int64_t expectedBytes, DecodedFrame& out)
{
    try {
        registerDcmtk();
        std::unique_ptr<ParsedFile> p = parseWithDcmtk(input);
        // The two JPEG 2000 transfer syntaxes bypass DCMTK and go to OpenJPEG.
        if (uid == "1.2.840.10008.1.2.4.90" || uid == "1.2.840.10008.1.2.4.91") {
            out = decodeJpeg2000(*p, frame, expectedBytes);
            return {};
        }
        // RLE Lossless is checked first and then decoded by DCMTK like the other syntaxes.
        if (uid == "1.2.840.10008.1.2.5")
            checkRleFrame(*p, frame);

        Uint32 size = 0;
        // DCMTK's own frame size must be at least what the caller expects, so the trim below never
        // leaves a short frame.
        if (p->pixels->getUncompressedFrameSize(p->dataset, size).bad() || size < expectedBytes)
            refuse("the frame size cannot be determined");
        out = DecodedFrame{};
        // The buffer is rounded up to an even length (9 becomes 10); the resize below trims it to
        // expectedBytes.
        out.bytes.assign(size + (size & 1u), 0);
        // Each call parses the file again, so the search for the frame starts at fragment 0.
        Uint32 startFragment = 0;
        OFString colorModel;
        const OFCondition rc = p->pixels->getUncompressedFrame(p->dataset, static_cast<Uint32>(frame), startFragment,
                                                               out.bytes.data(), static_cast<Uint32>(out.bytes.size()),
                                                               colorModel);
        if (rc.bad())
            refuse(std::string("DCMTK: ") + rc.text());
        out.bytes.resize(static_cast<std::size_t>(expectedBytes));
        Uint16 samples = 1, planar = 0;
        if (p->dataset->findAndGetUint16(DCM_SamplesPerPixel, samples).bad())
            samples = 1;
        if (p->dataset->findAndGetUint16(DCM_PlanarConfiguration, planar).bad())
            planar = 0;
        out.samplesPerPixel = samples;
        // Samples per pixel and planar configuration come from the data set; the colour model
        // comes from the decoder.
        out.planar = planar == 1;
        out.photometric = colorModel.c_str();
        return {};
    } catch (const Refusal& r) {
        return r.why;
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// ---------------------------------------------------------------- character sets

void* openCharacterSet(const std::string& set)
{
    // DCMTK logging is silenced here as well, so that a character set opened before any decode
    // stays quiet too.
    static std::once_flag quiet;
    std::call_once(quiet, [] { OFLog::configure(OFLogger::OFF_LOG_LEVEL); });
    auto converter = std::make_unique<DcmSpecificCharacterSet>();
    // Converts to ISO_IR 192 (UTF-8); on failure the unique_ptr frees the converter, and on
    // success release hands it to the caller, who passes it to closeCharacterSet.
    if (converter->selectCharacterSet(OFString(set.c_str()), "ISO_IR 192").bad())
        return nullptr;
    return converter.release();
}

bool convertToUtf8(const void* converter, std::string_view bytes, bool personName, std::string& out)
{
    OFString text;
    // Delimiters at which the conversion returns to the default character set: the value
    // separator, plus the component and group separators of person names.
    const OFString delimiters = personName ? "\\^=" : "\\";
    // convertString is not const in the library, though it changes nothing.
    auto* c = static_cast<DcmSpecificCharacterSet*>(const_cast<void*>(converter));
    if (c->convertString(bytes.data(), bytes.size(), text, delimiters).bad())
        return false;
    // out is written only when the conversion succeeds.
    out.assign(text.c_str(), text.length());
    return true;
}

void closeCharacterSet(void* converter)
{
    // A null converter from a failed open is allowed: deleting a null pointer does nothing.
    delete static_cast<DcmSpecificCharacterSet*>(converter);
}

// The four entry points, in the order of DecoderModule's members; its address is what the exported
// function returns.
constexpr DecoderModule entries{decodeFrameEntry, openCharacterSet, convertToUtf8, closeCharacterSet};

} // namespace

} // namespace tarven::dicom

// C linkage and default visibility let a loader find this by its plain name; the table is static,
// so the pointer stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const tarven::dicom::DecoderModule* tarven_decoder_module()
{
    return &tarven::dicom::entries;
}
