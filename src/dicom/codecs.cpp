/*
 * Turns transfer-syntax UIDs into names and capabilities, inflates and re-deflates the data set of
 * deflated files with zlib, and prepares encapsulated pixel data for the decoder module.
 * readMetaGroup finds where the meta group ends and which UID it names. inflatedFile and
 * deflatedFile split the file at that point, keeping the bytes before it as they are and
 * compressing or decompressing only the rest. decodeFrame checks the syntax and the frame size,
 * builds a reduced file with decoderInput, hands it to decoderModule(), and checks the size of the
 * frame it gets back. Every failure is thrown as Error, with the syntax named.
 */
#include "dicom/codecs.h"

#include "common/errors.h"
#include "dicom/decoder_module.h"
#include "dicom/walk.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tarven::dicom {

namespace {

// A data set that inflates to more than this is refused rather than filling
// the memory: no image a viewer of single files opens comes near it.
constexpr std::uint64_t maxInflated = std::uint64_t{1} << 31;

// Strips the trailing NUL and space bytes that pad a UID value to an even length, so
// "1.2.840.10008.1.2\0" becomes "1.2.840.10008.1.2". Leading bytes are kept, so a UID matches in
// syntaxInfo only when it is exact apart from this padding.
std::string trimmedUid(std::string_view v)
{
    while (!v.empty() && (v.back() == '\0' || v.back() == ' '))
        v.remove_suffix(1);
    return std::string(v);
}

// One row of the syntax table. A row may be encapsulated but not decodable (the Part 2, JPIP,
// MPEG, HEVC and high-throughput JPEG 2000 rows); decodeFrame refuses those before doing any work.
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

// A linear search after trimming. It returns nullptr for an unknown or empty UID, which the three
// public lookups turn into an empty name or false.
const SyntaxInfo* syntaxInfo(std::string_view uid)
{
    const std::string u = trimmedUid(uid);
    for (const SyntaxInfo& s : syntaxes)
        if (s.uid == u)
            return &s;
    return nullptr;
}

// "1.2.840.10008.1.2.5" gives "RLE Lossless (1.2.840.10008.1.2.5)"; an unknown UID gives the
// trimmed UID alone.
std::string syntaxLabel(std::string_view uid)
{
    const std::string u = trimmedUid(uid);
    const std::string_view name = transferSyntaxName(u);
    return name.empty() ? u : std::string(name) + " (" + u + ")";
}

// Every decoding failure passes through here, so each message has the same wording and carries the
// syntax label.
[[noreturn]] void refuse(std::string_view uid, const std::string& why)
{
    throw Error("The pixel data (" + syntaxLabel(uid) + ") could not be decoded: " + why + ". No pixels are shown.");
}

// ---------------------------------------------------------------- zlib

std::vector<std::uint8_t> inflateRaw(std::span<const std::uint8_t> in, int windowBits)
{
    // Zero-initialised so that zalloc, zfree and opaque are null and zlib uses its default
    // allocator. A negative windowBits reads a raw deflate stream; MAX_WBITS reads one that has a
    // zlib header.
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        throw Error("zlib could not be started");
    std::vector<std::uint8_t> out;
    // The first guess is four times the input, and at least 4096 bytes. A 1000-byte input starts
    // at 4096 and doubles (8192, 16384, ...) each time the buffer fills, up to maxInflated.
    out.resize(std::max<std::size_t>(in.size() * 4, 4096));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), std::numeric_limits<uInt>::max()));
    std::size_t done = 0;
    int rc = Z_OK;
    while (true) {
        // When the output is full it grows before the next call. If it is already at maxInflated
        // and the stream has not ended, the data set is refused.
        if (done == out.size()) {
            if (out.size() >= maxInflated) {
                inflateEnd(&z);
                throw Error("the data set inflates to more than 2 GiB");
            }
            out.resize(std::min<std::uint64_t>(out.size() * 2, maxInflated));
        }
        z.next_out = out.data() + done;
        // inflate writes at most avail_out bytes, so done advances by exactly the room it used.
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - done, std::numeric_limits<uInt>::max()));
        const uInt before = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        done += before - z.avail_out;
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only means no progress was possible with the room given, which the growth at
        // the top of the loop answers. Any other code means the data is damaged or memory ran out.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            inflateEnd(&z);
            throw Error(std::string("the deflated data set is damaged (zlib: ") + (z.msg ? z.msg : "error") + ")");
        }
        // All input is used, room is left and the stream has not ended: the stream was cut off.
        // Without this check the loop would spin without progress.
        if (z.avail_in == 0 && z.avail_out != 0) { // input ended without the end of the stream
            inflateEnd(&z);
            throw Error("the deflated data set ends before its end");
        }
    }
    inflateEnd(&z);
    // Drops the unused tail of the last growth.
    out.resize(done);
    return out;
}

// ---------------------------------------------------------------- the decoders' input

// top-level image pixel elements (group 0028) and the pixel data with its
// items, each length checked against the bytes there are. The library thus
// never meets a length that points past the file (it would take memory for
// it before finding out), nor the rest of the data set it has no need of.
std::vector<std::uint8_t> decoderInput(std::span<const std::uint8_t> file, std::string_view uid)
{
    // The output starts with bytes 0 up to the first element outside the meta group (preamble,
    // "DICM", meta group), so the decoder sees a file of the usual shape.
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
        // The first element outside group 0002 marks the end of the meta group, and triggers the
        // head copy only once.
        if (!metaDone && el->group != 0x0002) {
            copy(0, el->tagOffset);
            metaDone = true;
        }
        if (el->pixelData) {
            copy(el->tagOffset, el->end);
            // Native pixel data has a defined length; only the undefined length (-1) of
            // encapsulated data goes on.
            if (el->length != -1)
                refuse(uid, "the pixel data is not encapsulated (it has a defined length)");
            // Items: tag FFFE,E000 and a length that the file holds, up to
            // the sequence delimitation item.
            std::int64_t at = el->end;
            const auto size = static_cast<std::int64_t>(file.size());
            const auto u32 = [&](std::int64_t i) {
                // Reads four bytes as little endian, as the encapsulated syntaxes of the table
                // are. The item tag FFFE,E000 is stored as FE FF 00 E0 and reads as 0xE000FFFE;
                // the delimiter FFFE,E0DD reads as 0xE0DDFFFE.
                return std::uint32_t{file[static_cast<std::size_t>(i)]} | std::uint32_t{file[static_cast<std::size_t>(i) + 1]} << 8 |
                       std::uint32_t{file[static_cast<std::size_t>(i) + 2]} << 16 |
                       std::uint32_t{file[static_cast<std::size_t>(i) + 3]} << 24;
            };
            while (true) {
                // Each item header is 8 bytes: the tag, then a 32-bit length.
                if (at + 8 > size)
                    refuse(uid, "the pixel data ends without its sequence delimiter");
                const std::uint32_t tag = u32(at), length = u32(at + 4);
                if (tag == 0xE0DDFFFEu) {
                    copy(at, at + 8);
                    break;
                }
                if (tag != 0xE000FFFEu)
                    refuse(uid, "the pixel data holds something else than fragments");
                // An undefined length, or one that reaches past the file, is refused. Comparing
                // against size - at - 8 in 64 bits avoids overflow. For example, with a 1000-byte
                // file and at = 900, a fragment may hold at most 92 bytes.
                if (length == 0xFFFFFFFFu || static_cast<std::int64_t>(length) > size - at - 8)
                    refuse(uid, "a fragment is longer than the rest of the file");
                copy(at, at + 8 + length);
                at += 8 + length;
            }
            // Elements after the pixel data are never copied.
            return out;
        }
        // Only group 0028 elements with a defined length are copied, from their tag to their end.
        // Meta elements are already in the head copy.
        if (metaDone && el->group == 0x0028 && !el->undefinedLength)
            copy(el->tagOffset, el->end);
    }
    refuse(uid, "no pixel data element");
}

} // namespace

// ---------------------------------------------------------------- public

MetaGroup readMetaGroup(std::span<const std::uint8_t> bytes, const Dictionary& dict)
{
    MetaGroup meta;
    const std::int64_t dicm = findDicm(bytes);
    if (dicm < 0)
        return meta;
    // The walk starts just after the four "DICM" bytes.
    ElementWalker walker(bytes, dict, dicm + 4);
    std::int64_t end = dicm + 4;
    while (true) {
        // The position is taken before next(), so that when the walk meets the first non-meta
        // element, its start can become the end.
        const std::int64_t at = walker.position();
        auto el = walker.next();
        // If a non-meta element was met, its start is the end. If the walk ended, the end of the
        // last meta element is kept, or dicm + 4 when there was none.
        if (!el || el->group != 0x0002) {
            end = el ? at : end;
            break;
        }
        // Element (0002,0010) is the Transfer Syntax UID.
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
    // Only a file whose meta group names the deflated syntax goes on; every other file gives
    // nothing.
    if (meta.end < 0 || meta.transferSyntax != deflatedUid)
        return std::nullopt;
    const auto rest = bytes.subspan(static_cast<std::size_t>(meta.end));
    std::vector<std::uint8_t> data;
    try {
        // Raw deflate is tried first; only if it fails is a stream with a zlib header tried. The
        // message reports the first attempt's error.
        data = inflateRaw(rest, -MAX_WBITS);
    } catch (const Error& raw) {
        // Some writers put a zlib header in front of the deflated stream.
        try {
            data = inflateRaw(rest, MAX_WBITS);
        } catch (const Error&) {
            throw Error("The data set (" + syntaxLabel(deflatedUid) + ") could not be inflated: " + raw.what() + ".");
        }
    }
    // The head is kept byte for byte, so offsets up to meta.end match the input.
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
    // Always writes raw deflate (-MAX_WBITS), so the result has no zlib header even if the input
    // file had one.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error("zlib could not be started");
    std::vector<std::uint8_t> out(inflated.begin(), inflated.begin() + meta.end);
    const std::size_t head = out.size();
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can finish the
    // stream; any result other than Z_STREAM_END is refused.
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
    // The frame must be between 1 byte and maxFrameBytes (256 MiB) before any decoding starts.
    if (expectedBytes <= 0 || expectedBytes > maxFrameBytes)
        refuse(uid, "the frame size " + std::to_string(expectedBytes) + " bytes is out of range");
    // The module receives this reduced copy, not the whole file.
    const std::vector<std::uint8_t> input = decoderInput(file, uid);
    const DecoderModule& decoders = decoderModule();
    DecodedFrame out;
    // The module returns an empty string on success, or else the reason, which refuse turns into
    // the thrown message.
    const std::string why = decoders.decodeFrame(input, trimmedUid(uid), frame, expectedBytes, out);
    if (!why.empty())
        refuse(uid, why);
    // The module's own checks, once more where the frame is used: a frame
    // of another size than the file describes is never shown.
    if (static_cast<std::int64_t>(out.bytes.size()) != expectedBytes)
        refuse(uid, "the decoded frame has another size than the file describes");
    return out;
}

} // namespace tarven::dicom
