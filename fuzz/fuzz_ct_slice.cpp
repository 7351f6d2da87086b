// libFuzzer target: a CT slice read from arbitrary bytes (the element walk,
// the rows, columns, spacing and rescale values, the pixel data bounds).
#include "ct/ctslice.h"

#include "common/errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const tarven::ct::Slice s = tarven::ct::readSlice(std::span<const std::uint8_t>(data, size), "fuzz.dcm");
        // Every value read lies inside the bytes: two per pixel.
        if (s.hu.size() != static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows) ||
            s.hu.size() * 2 > size || !(s.dx > 0) || !(s.dy > 0))
            std::abort();
    } catch (const tarven::Error&) {
    }
    return 0;
}
