#pragma once
// A DICOM load around the walk: the deflated data set inflated before it,
// the pixel module read beside it, the spacing chosen after it, and the
// frame on show prepared as 16-bit words (appended to the loaded bytes when
// it is not in the file as such). The window and the command share it.
#include "common/bytebuffer.h"
#include "dicom/dictionary.h"
#include "dicom/pixelframe.h"
#include "dicom/walk.h"
#include "io/filebytes.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace tarven::dicom {

struct LoadedDicom {
    WalkResult walk;
    PixelModule module;
    SpacingChoice spacing;
    bool deflated = false;        // the bytes hold the inflated data set
    std::int64_t dataSize = 0;    // bytes of the file's own data; appended frames follow
    std::int32_t appliedShift = 0; // the unsigned shift the boxes were last moved by
    std::exception_ptr moduleError;  // a pixel-module value that did not convert; showFrame throws it
};

// bytes: the file as read; replaced by the inflated file when the data set is
// deflated (Error naming the syntax when it does not inflate). Values that do
// not convert stop the walk as the walk says (walk.error); the pixel module
// is read all the same.
// `inflate` false: the bytes are a deflated file's data already inflated.
// A file read by readWholeFile is a ByteBuffer; bytes made in memory may be
// a plain vector.
LoadedDicom readDicomFile(ByteBuffer& bytes, const Dictionary& dict, bool windowLocked, bool inflate = true);
LoadedDicom readDicomFile(std::vector<std::uint8_t>& bytes, const Dictionary& dict, bool windowLocked,
                          bool inflate = true);
LoadedDicom readDicomFile(FileBytes& bytes, const Dictionary& dict, bool windowLocked, bool inflate = true);

// Frame `frame` (1-based) on show: drops a frame appended before, appends
// this one when it needs converting, and returns it with `header` set to the
// offset of its first pixel. Throws Error (format, syntax or frame number).
PreparedFrame showFrame(ByteBuffer& bytes, const LoadedDicom& file, std::int64_t frame);
PreparedFrame showFrame(std::vector<std::uint8_t>& bytes, const LoadedDicom& file, std::int64_t frame);
PreparedFrame showFrame(FileBytes& bytes, const LoadedDicom& file, std::int64_t frame);

// The summary lines the load adds (CR LF ended) for the frame on show.
std::string loadSummary(const LoadedDicom& file, const PreparedFrame& frame);

} // namespace tarven::dicom
