/*
 * Loads one image, raw or DICOM, into a row-major array of doubles, and averages rectangular areas
 * of it. readImageFile fixes the matrix, the pixel data offset, the byte order and optionally the
 * DICOM rescale, then reads every pixel through PixelAccess. areaMean only reads the loaded pixels
 * and checks its rectangle against the image's width and height.
 */
#include "noise/image_file.h"

#include "common/errors.h"
#include "common/numeric.h"
#include "common/pixels.h"
#include "dicom/dictionary.h"
#include "dicom/walk.h"
#include "io/rawload.h"

namespace tarven::noise {

ImageFile readImageFile(const std::string& path, const ImageFileOptions& o)
{
    ImageFile im;
    im.path = path;
    const ByteBuffer bytes = readWholeFile(path);
    const auto fileSize = static_cast<std::int64_t>(bytes.size());
    std::int64_t header = 0;
    bool swap = o.swap;
    double slope = 1.0, intercept = 0.0;
    // A raw file takes its matrix from the options. The header is either given or derived from the
    // file size and the matrix.
    if (o.raw) {
        const Matrix m = parseMatrixAnswer(o.raw->first + " " + o.raw->second, fileSize, 2);
        im.width = static_cast<int>(m.x);
        im.height = static_cast<int>(m.y);
        header = o.header ? parseInt(*o.header) : rawHeader(fileSize, m, 2);
    } else {
        const dicom::WalkResult w = dicom::walkDicom(bytes, dicom::builtinDictionary(), false);
        if (!w.dicmFound) throw Error(path + ": not a DICOM file; give --raw COLUMNS ROWS for a raw file");
        if (w.error) std::rethrow_exception(w.error);
        if (!w.values.rows || !w.values.columns || !w.pixelOffset)
            throw Error(path + ": the DICOM file has no matrix or no pixel data");
        im.height = parseInt(dicom::displayText(*w.values.rows));
        im.width = parseInt(dicom::displayText(*w.values.columns));
        header = *w.pixelOffset;
        // The swap option is relative to the file's own order, so a big-endian syntax inverts it.
        if (w.syntax == dicom::Syntax::ExplicitBig) swap = !swap;
        if (w.values.pixelSpacing && *w.values.pixelSpacing > 0) im.spacing = *w.values.pixelSpacing;
        // Rescale values are read only for DICOM and only when asked; otherwise slope 1 and
        // intercept 0 keep raw values.
        if (o.rescale) {
            if (w.values.slope) slope = parseFloat(dicom::displayText(*w.values.slope));
            if (w.values.intercept) intercept = parseFloat(dicom::displayText(*w.values.intercept));
        }
    }
    if (im.width <= 0 || im.height <= 0 || im.width > 32768 || im.height > 32768)
        throw Error(path + ": the matrix " + std::to_string(im.width) + " x " + std::to_string(im.height) +
                    " is not usable");
    const PixelAccess px(bytes, header, im.width, swap);
    // Checking the last pixel of the matrix ensures every pixel the loop reads lies within the
    // data, so value_or(0) below does not fill gaps.
    if (header < 0 || !px.contains(im.width - 1, im.height - 1))
        throw Error(path + ": the pixel data end before the " + std::to_string(im.width) + " x " +
                    std::to_string(im.height) + " matrix does");
    im.pixels.resize(static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height));
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            im.pixels[static_cast<std::size_t>(y) * im.width + x] = slope * px.value(x, y).value_or(0) + intercept;
    return im;
}

double areaMean(const ImageFile& im, PixelRect area)
{
    // Bounds are compared as x > width − w rather than x + w > width to avoid int overflow. For
    // example, width 100 with x 90 and w 20 throws because 90 > 80.
    if (area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x > im.width - area.w ||
        area.y > im.height - area.h)
        throw Error(im.path + ": the area " + std::to_string(area.x) + " " + std::to_string(area.y) + " " +
                    std::to_string(area.w) + " " + std::to_string(area.h) + " lies outside this image (" +
                    std::to_string(im.width) + " x " + std::to_string(im.height) + ")");
    double sum = 0;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x) sum += im.pixels[static_cast<std::size_t>(y) * im.width + x];
    // The product is taken in double, so large areas cannot overflow int.
    return sum / (static_cast<double>(area.w) * area.h);
}

} // namespace tarven::noise
