// libFuzzer target: what a DICOM load does beyond the walk (inflating a
// deflated data set, reading the pixel module, decoding or converting a
// frame), over arbitrary files, and the decoders over arbitrary codestreams
// wrapped as the one fragment of a small file.
#include "common/errors.h"
#include "dicom/dicomfile.h"

#include <cstdlib>
#include <string>

namespace {

using namespace tarven::dicom;

void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void element(std::vector<std::uint8_t>& b, std::uint16_t g, std::uint16_t e, const char* vr, const std::string& value)
{
    put16(b, g);
    put16(b, e);
    b.insert(b.end(), vr, vr + 2);
    put16(b, static_cast<std::uint32_t>(value.size()));
    b.insert(b.end(), value.begin(), value.end());
}

std::string us(std::uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }

// A file whose encapsulated pixel data is one fragment holding `code`.
std::vector<std::uint8_t> wrapped(const char* uid, std::uint8_t shape, std::span<const std::uint8_t> code)
{
    std::vector<std::uint8_t> b(128, 0);
    b.insert(b.end(), {'D', 'I', 'C', 'M'});
    std::string u(uid);
    if (u.size() % 2)
        u.push_back('\0');
    element(b, 0x0002, 0x0010, "UI", u);
    element(b, 0x0028, 0x0002, "US", us(shape & 0x80 ? 3 : 1));
    element(b, 0x0028, 0x0004, "CS", shape & 0x80 ? "RGB " : "MONOCHROME2 ");
    element(b, 0x0028, 0x0010, "US", us(1u + (shape & 0x0F)));
    element(b, 0x0028, 0x0011, "US", us(1u + ((shape >> 4) & 0x07)));
    element(b, 0x0028, 0x0100, "US", us(shape & 0x40 ? 8 : 16));
    element(b, 0x0028, 0x0101, "US", us(shape & 0x40 ? 8 : 16));
    put16(b, 0x7FE0);
    put16(b, 0x0010);
    b.insert(b.end(), {'O', 'B', 0, 0});
    put32(b, 0xFFFFFFFF);
    put16(b, 0xFFFE);
    put16(b, 0xE000);
    put32(b, 0);
    const std::size_t n = code.size() + (code.size() & 1);
    put16(b, 0xFFFE);
    put16(b, 0xE000);
    put32(b, static_cast<std::uint32_t>(n));
    b.insert(b.end(), code.begin(), code.end());
    if (code.size() & 1)
        b.push_back(0);
    put16(b, 0xFFFE);
    put16(b, 0xE0DD);
    put32(b, 0);
    return b;
}

void load(std::vector<std::uint8_t> bytes, std::int64_t frame)
{
    try {
        const LoadedDicom file = readDicomFile(bytes, builtinDictionary(), false);
        const PreparedFrame f = showFrame(bytes, file, frame);
        // An appended frame lies wholly inside the loaded bytes, after the data.
        if (f.appended && (f.header <= file.dataSize ||
                           f.header + 2 * file.module.rows * file.module.columns != static_cast<std::int64_t>(bytes.size())))
            std::abort();
    } catch (const tarven::Error&) {
        // A refusal with its message is a right answer.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const syntaxes[] = {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.57",
                                           "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.80", "1.2.840.10008.1.2.4.81",
                                           "1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91", "1.2.840.10008.1.2.5"};
    const std::span<const std::uint8_t> bytes(data, size);
    // Files that look like DICOM are loaded as they are; anything else is a
    // codestream for the decoder the first byte picks.
    if (size > 132 && data[128] == 'D' && data[129] == 'I' && data[130] == 'C' && data[131] == 'M') {
        load(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 1 + (size & 1));
    } else if (size > 2) {
        const char* uid = syntaxes[data[0] % std::size(syntaxes)];
        load(wrapped(uid, data[1], bytes.subspan(2)), 1);
    }
    return 0;
}
