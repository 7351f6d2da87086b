#pragma once
// The writer of the sample images: one 16-bit greyscale image as a DICOM Part 10
// file in explicit VR little endian, uncompressed. The file meta group, the SOP
// class and instance, the modality, the caller's own text elements, the image
// pixel module (one sample, MONOCHROME2, 16 bits allocated and stored, high bit
// 15), the window and the rescale, then the pixels. Texts of odd length are
// padded to even length with a space, UIDs with a zero byte.
#include <cstdint>
#include <string>
#include <vector>

namespace tarven::dicom {

// A text element the caller adds between the modality (0008,0060) and the
// image pixel module (group 0028): give them in ascending tag order.
struct SampleText {
    std::uint16_t group = 0;
    std::uint16_t element = 0;
    const char* vr = "LO";
    std::string value;
};

struct SampleImage {
    std::string sopClassUid;    // (0002,0002) and (0008,0016)
    std::string instanceUid;    // (0002,0003) and (0008,0018)
    bool implementationVersion = false; // (0002,0013) "TARVEN_SAMPLE" in the meta group
    std::string modality;       // (0008,0060)
    std::vector<SampleText> texts;
    int columns = 0, rows = 0;  // 1 .. 65535
    std::string pixelSpacing;   // (0028,0030) "row spacing\column spacing" in mm
    bool signedPixels = false;  // (0028,0103): stored values are two's complement
    std::string windowCentre, windowWidth;         // (0028,1050/1051), left out when empty
    std::string rescaleIntercept, rescaleSlope;    // (0028,1052/1053), left out when empty
    std::vector<std::uint16_t> pixels;             // stored values, rows * columns, row by row
};

// The file's bytes. Throws Error when the matrix does not match the pixels.
std::vector<std::uint8_t> sampleDicomBytes(const SampleImage& image);

// Writes the file at path; false when it cannot be written (a failed write
// removes the partial file).
bool writeSampleDicom(const std::string& path, const SampleImage& image);

} // namespace tarven::dicom
