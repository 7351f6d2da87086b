/*
 * Ties one DICOM load together: the data set is inflated if needed, walked, its pixel module read
 * and its pixel spacing chosen, for each of the three byte containers through shared templates.
 * The LoadedDicom it returns drives showFrame, which must come after the load: dataSize marks
 * where the file's own data ends, so a frame appended by an earlier call is cut off before the
 * next is added. loadSummary then names the syntax that was decoded or inflated for the frame on
 * show.
 */
#include "dicom/dicomfile.h"

#include "common/errors.h"
#include "dicom/codecs.h"

namespace tarven::dicom {

namespace {

template <class Bytes>
LoadedDicom readDicomFileInto(Bytes& bytes, const Dictionary& dict, bool windowLocked, bool inflate)
{
    LoadedDicom f;
    // With inflate false the bytes are already inflated, but the meta group still names the
    // deflated syntax, so it sets the flag; otherwise inflatedFile gives nothing for a file that
    // is not deflated, and the bytes stay as they are.
    if (!inflate)
        f.deflated = readMetaGroup(bytes, dict).transferSyntax == deflatedUid;
    else if (auto inflated = inflatedFile(bytes, dict)) {
        bytes.assign(inflated->begin(), inflated->end());
        f.deflated = true;
    }
    // Taken after inflation, so it counts the inflated bytes that showFrame trims back to.
    f.dataSize = static_cast<std::int64_t>(bytes.size());
    f.walk = walkDicom(bytes, dict, windowLocked);
    // A value of the pixel module that does not convert stops the frame,
    // not the listing of the elements.
    if (f.walk.dicmFound && !f.walk.error) {
        try {
            f.module = readPixelModule(bytes, dict);
        } catch (const Error&) {
            // Kept rather than thrown, so that the walk's rows and log still reach the caller;
            // showFrame rethrows it.
            f.moduleError = std::current_exception();
        }
    }
    f.spacing = chooseSpacing(f.walk.values.pixelSpacingText, f.module);
    return f;
}

template <class Bytes>
PreparedFrame showFrameIn(Bytes& bytes, const LoadedDicom& file, std::int64_t frame)
{
    // Drops a frame appended by an earlier call, so the bytes are the file's own data again.
    if (static_cast<std::int64_t>(bytes.size()) > file.dataSize)
        bytes.resize(static_cast<std::size_t>(file.dataSize));
    if (file.moduleError)
        std::rethrow_exception(file.moduleError);
    PreparedFrame f = prepareFrame(bytes, file.module, frame);
    // The converted frame goes at appendedOffset(dataSize), with any gap after the data filled
    // with zeros; words are emptied after the copy, so the frame is not held twice.
    if (f.appended) {
        f.header = appendedOffset(file.dataSize);
        bytes.resize(static_cast<std::size_t>(f.header), 0);
        bytes.insert(bytes.end(), f.words.begin(), f.words.end());
        f.words = {};
    }
    return f;
}

} // namespace

// The three overloads differ only in container type and forward to the same template.
LoadedDicom readDicomFile(ByteBuffer& bytes, const Dictionary& dict, bool windowLocked, bool inflate)
{
    return readDicomFileInto(bytes, dict, windowLocked, inflate);
}

LoadedDicom readDicomFile(std::vector<std::uint8_t>& bytes, const Dictionary& dict, bool windowLocked, bool inflate)
{
    return readDicomFileInto(bytes, dict, windowLocked, inflate);
}

LoadedDicom readDicomFile(FileBytes& bytes, const Dictionary& dict, bool windowLocked, bool inflate)
{
    return readDicomFileInto(bytes, dict, windowLocked, inflate);
}

PreparedFrame showFrame(FileBytes& bytes, const LoadedDicom& file, std::int64_t frame)
{
    return showFrameIn(bytes, file, frame);
}

PreparedFrame showFrame(ByteBuffer& bytes, const LoadedDicom& file, std::int64_t frame)
{
    return showFrameIn(bytes, file, frame);
}

PreparedFrame showFrame(std::vector<std::uint8_t>& bytes, const LoadedDicom& file, std::int64_t frame)
{
    return showFrameIn(bytes, file, frame);
}

// Passes the transfer syntax when the frame was decoded, else the deflated syntax for an inflated
// file, else an empty string.
std::string loadSummary(const LoadedDicom& file, const PreparedFrame& frame)
{
    std::string decoded;
    if (frame.decoded)
        decoded = file.module.transferSyntax;
    else if (file.deflated)
        decoded = std::string(deflatedUid);
    return summaryAdditions(decoded, file.module, frame, file.spacing);
}

} // namespace tarven::dicom
