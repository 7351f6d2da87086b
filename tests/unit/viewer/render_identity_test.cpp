// The enlarged display built row by row (each stretched row once, copied to
// the display rows it covers) against the first renderer's rule, one display
// pixel at a time: view row min(Y / f, rows - 1), column min(X / f, cols - 1),
// white beyond; and the grey-table cache against a fresh table.
#include "viewer/render.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tarven;

namespace {

std::vector<std::uint8_t> stretchedByDivision(const ViewGeometry& v, const std::vector<std::uint8_t>& bytes,
                                              std::int64_t header, std::int64_t matrixX, const GreyTable& table)
{
    std::vector<std::uint8_t> out(512 * 512 * 3, 255);
    const std::int64_t right = std::min<std::int64_t>(v.right, 512), bottom = std::min<std::int64_t>(v.bottom, 512);
    if (right <= 0 || bottom <= 0 || v.cols <= 0 || v.rows <= 0)
        return out;
    std::vector<std::uint8_t> view(static_cast<std::size_t>(v.cols * v.rows * 3));
    renderViewBitmap(v, bytes, header, matrixX, table, {v.cols, v.rows, v.cols * 3, view.data()});
    const std::int64_t srcCols = std::min(v.cols, (right - 1) / v.factor + 1);
    for (std::int64_t Y = 0; Y < bottom; ++Y)
        for (std::int64_t X = 0; X < right; ++X) {
            const std::int64_t r = std::min(Y / v.factor, v.rows - 1), q = std::min(X / v.factor, srcCols - 1);
            for (int c = 0; c < 3; ++c)
                out[static_cast<std::size_t>((Y * 512 + X) * 3 + c)] =
                    view[static_cast<std::size_t>((r * v.cols + q) * 3 + c)];
        }
    return out;
}

TEST(RenderIdentity, EnlargedRowsCopiedGiveTheDivisionRulesDisplay)
{
    std::mt19937 rng(29);
    struct Case {
        std::int64_t cols, rows, centreX, centreY, zoom;
        std::int64_t cutBytes;
    };
    const Case cases[] = {
        {256, 256, 128, 128, -1, 0},  {256, 256, 128, 128, -2, 0}, {100, 60, 50, 30, -1, 0},
        {300, 300, 290, 5, -3, 0},    {700, 500, 10, 490, -7, 0},  {256, 256, 200, 200, -4, 2 * 256 * 40 + 3},
        {3, 2, 1, 1, -5, 0},          {512, 512, 256, 256, -2, 0},
    };
    for (const Case& tc : cases) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(16 + 2 * tc.cols * tc.rows - tc.cutBytes));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        GreyTable table;
        buildGreyTable({900, 300, false}, false, table);
        const ViewGeometry view = computeView({tc.cols, tc.rows, tc.centreX, tc.centreY, tc.zoom, 512, 512});
        ASSERT_TRUE(view.enlarge);
        std::vector<std::uint8_t> display(512 * 512 * 3, 7);
        renderDisplay(view, bytes, 16, tc.cols, table, {512, 512, 512 * 3, display.data()});
        EXPECT_EQ(display, stretchedByDivision(view, bytes, 16, tc.cols, table))
            << tc.cols << " x " << tc.rows << " zoom " << tc.zoom;
    }
}

// The reduced (or unscaled) display drawn over the last render's pixels:
// white everywhere but the view, which is the view bitmap placed at its
// corner and cut by the display's edges; nothing of the old pixels is left.
TEST(RenderIdentity, ReducedDisplayOverwritesEveryPixel)
{
    std::mt19937 rng(31);
    struct Case {
        std::int64_t cols, rows, centreX, centreY, zoom;
    };
    const Case cases[] = {
        {300, 200, 150, 100, 1}, // smaller than the display: white on all four sides
        {512, 512, 256, 256, 1}, // exactly the display
        {1500, 900, 750, 450, 1}, // reduced to fit
        {2000, 2000, 0, 0, 1},   // reduced, the centre at a corner
        {700, 600, 10, 590, 2},  // a zoom step, the view cut at the display's edges
        {60, 1000, 30, 500, 1},  // narrow and tall
    };
    for (const Case& tc : cases) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(16 + 2 * tc.cols * tc.rows));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        GreyTable table;
        buildGreyTable({900, 300, false}, false, table);
        const ViewGeometry view = computeView({tc.cols, tc.rows, tc.centreX, tc.centreY, tc.zoom, 512, 512});
        ASSERT_FALSE(view.enlarge);
        std::vector<std::uint8_t> viewBits(static_cast<std::size_t>(view.cols * view.rows * 3));
        renderViewBitmap(view, bytes, 16, tc.cols, table, {view.cols, view.rows, view.cols * 3, viewBits.data()});
        std::vector<std::uint8_t> expected(512 * 512 * 3, 255);
        for (std::int64_t r = 0; r < view.rows; ++r)
            for (std::int64_t q = 0; q < view.cols; ++q) {
                const std::int64_t X = view.left + q, Y = view.top + r;
                if (X < 0 || Y < 0 || X >= 512 || Y >= 512)
                    continue;
                for (int c = 0; c < 3; ++c)
                    expected[static_cast<std::size_t>((Y * 512 + X) * 3 + c)] =
                        viewBits[static_cast<std::size_t>((r * view.cols + q) * 3 + c)];
            }
        std::vector<std::uint8_t> display(512 * 512 * 3, 7); // the last render's pixels
        renderDisplay(view, bytes, 16, tc.cols, table, {512, 512, 512 * 3, display.data()});
        EXPECT_EQ(display, expected) << tc.cols << " x " << tc.rows << " centre " << tc.centreX << ", " << tc.centreY;
    }
}

TEST(GreyTableCache, GivesAFreshTableForEveryChangeAndKeepsItOtherwise)
{
    GreyTableCache cache;
    const GreyWindow windows[] = {{600, 600, false}, {600, 600, false}, {600, 600, true},  {601, 600, true},
                                  {601, 40, true},   {601, 40, true},   {-600, 600, false}};
    const bool swaps[] = {false, false, false, false, false, true, true};
    const GreyTable* first = nullptr;
    for (std::size_t i = 0; i < std::size(windows); ++i) {
        GreyTable fresh;
        buildGreyTable(windows[i], swaps[i], fresh);
        const GreyTable& cached = cache.table(windows[i], swaps[i]);
        EXPECT_EQ(cached, fresh) << i;
        if (i == 0)
            first = &cached;
        if (i == 1) {
            EXPECT_EQ(&cached, first); // the same window: the table already built
        }
    }
    // A window that cannot be built leaves no table of the previous one behind.
    EXPECT_ANY_THROW(cache.table({0, 600, false}, false));
    GreyTable fresh;
    buildGreyTable({-600, 600, false}, true, fresh);
    EXPECT_EQ(cache.table({-600, 600, false}, true), fresh);
}

} // namespace
