// Load to first paint of a 3000 x 3000 JPEG-lossless DX file (ReadDicom with
// the decode, then the first RenderView), beside the same load of the
// uncompressed file and beside DCMTK's own dcmdjpeg decompressing the file
// (a whole process, writing its output). The decode alone is measured too.
//
// The image is a smooth 14-bit field with noise, as a detector gives; the
// compressed copy is made by dcmcjpeg (lossless, first-order prediction).
#include "app/form1.h"
#include "app/startup.h"
#include "dicom/dicomfile.h"
#include "io/rawload.h"

#include "../tests/unit/dicom/dicom_bytes.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// All three files sit in the system temporary directory. main removes them after the run, using
// the error-code overload so that files never made do not throw.
const fs::path dir = fs::temp_directory_path();
const fs::path plainPath = dir / "tarven_bench_dx_plain.dcm";
const fs::path jpegPath = dir / "tarven_bench_dx_jpeg.dcm";
const fs::path outPath = dir / "tarven_bench_dx_dcmdjpeg.dcm";

// The file is 3000 x 3000 pixels, each allocated 16 bits with 14 stored and high bit 13, unsigned,
// with window 8192 / 16384. The pixel data is 3000 * 3000 * 2 = 18,000,000 bytes. Returns true
// only if dcmcjpeg exits with 0; the plain file is written whatever happens.
bool makeFiles()
{
    using tarven::dicom::testing::DicomBytes;
    constexpr std::uint32_t side = 3000;
    DicomBytes d = DicomBytes::withMeta(tarven::dicom::testing::explicitUid);
    d.ex(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.1.1");
    d.ex(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.1.1");
    d.ex(0x0008, 0x0018, "UI", "1.2.3.4.5.6.7.8.9");
    d.ex(0x0008, 0x0060, "CS", "DX");
    d.ex(0x0018, 0x1164, "DS", "0.143\\0.143 ");
    d.ex(0x0028, 0x0002, "US", d.us(1)).ex(0x0028, 0x0004, "CS", "MONOCHROME2 ");
    d.ex(0x0028, 0x0010, "US", d.us(side)).ex(0x0028, 0x0011, "US", d.us(side));
    d.ex(0x0028, 0x0100, "US", d.us(16)).ex(0x0028, 0x0101, "US", d.us(14)).ex(0x0028, 0x0102, "US", d.us(13));
    d.ex(0x0028, 0x0103, "US", d.us(0));
    d.ex(0x0028, 0x1050, "DS", "8192").ex(0x0028, 0x1051, "DS", "16384 ");
    d.exHead(0x7FE0, 0x0010, "OW", side * side * 2);
    // The fixed seed gives the same image on every run, so the compressed size and the decode work
    // stay comparable from run to run.
    std::mt19937 rng(12345);
    std::normal_distribution<double> noise(0.0, 30.0);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // The smooth part spans 5000 to 11000, and the noise has a standard deviation of 30.
            // At x = 0 the sine is 0, so v is 8000 plus noise. The clamp to 0..16383 keeps every
            // value within 14 bits.
            const double v = 8000 + 3000 * std::sin(x / 300.0) * std::cos(y / 420.0) + noise(rng);
            d.u16(static_cast<std::uint32_t>(std::clamp(v, 0.0, 16383.0)));
        }
    std::ofstream(plainPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.b.data()), static_cast<std::streamsize>(d.b.size()));
    const std::string cmd = "/usr/bin/dcmcjpeg +e1 '" + plainPath.string() + "' '" + jpegPath.string() + "'";
    return std::system(cmd.c_str()) == 0;
}

bool ready()
{
    // The files are made once, by the first benchmark that asks, and the result is kept. A failure
    // therefore makes every later benchmark skip without trying again.
    static const bool ok = makeFiles();
    return ok;
}

void loadToFirstPaint(benchmark::State& state, const fs::path& file)
{
    if (!ready()) {
        state.SkipWithError("dcmcjpeg could not make the compressed file");
        return;
    }
    // The window is created in main before any benchmark runs, and every iteration reuses it.
    TForm1* f = tarven::windows().form1;
    for (auto _ : state) {
        // Spacing and FOV are cleared before ReadDicom. The matrix, centre and factor are set
        // after it, so RenderView always draws the full 3000 x 3000 matrix centred at 1500, 1500
        // at factor 1, whatever the load wrote into those boxes.
        f->imageData = tarven::readWholeFile(file.string());
        f->forgetDicomFrames();
        f->EditPixelSpacing->setText(QString());
        f->EditFOV->setText(QString());
        f->ReadDicom();
        f->EditrawSizeX->setText(QStringLiteral("3000"));
        f->EditrawSizeY->setText(QStringLiteral("3000"));
        f->EditrawPosX->setText(QStringLiteral("1500"));
        f->EditrawPosY->setText(QStringLiteral("1500"));
        f->EditMF->setText(QStringLiteral("1"));
        f->RenderView();
    }
}

void BM_LoadJpegLosslessToFirstPaint(benchmark::State& state) { loadToFirstPaint(state, jpegPath); }
BENCHMARK(BM_LoadJpegLosslessToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_LoadUncompressedToFirstPaint(benchmark::State& state) { loadToFirstPaint(state, plainPath); }
BENCHMARK(BM_LoadUncompressedToFirstPaint)->Unit(benchmark::kMillisecond);

// The decode of the frame alone (DCMTK's decoder through our load).
void BM_DecodeFrameOnly(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("dcmcjpeg could not make the compressed file");
        return;
    }
    // The file is read once, outside the loop. Each iteration copies it, and that copy is inside
    // the timed part, so every load starts from the bytes as they were read.
    const tarven::ByteBuffer file = tarven::readWholeFile(jpegPath.string());
    for (auto _ : state) {
        tarven::ByteBuffer bytes = file;
        const auto loaded = tarven::dicom::readDicomFile(bytes, tarven::dicom::builtinDictionary(), false);
        // DoNotOptimize on the header keeps the decode from being dropped.
        benchmark::DoNotOptimize(tarven::dicom::showFrame(bytes, loaded, 1).header);
    }
}
BENCHMARK(BM_DecodeFrameOnly)->Unit(benchmark::kMillisecond);

// The baseline: DCMTK's own decoder as a whole process, file to file.
void BM_DcmdjpegProcess(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("dcmcjpeg could not make the compressed file");
        return;
    }
    const std::string cmd = "/usr/bin/dcmdjpeg '" + jpegPath.string() + "' '" + outPath.string() + "'";
    // RUSAGE_CHILDREN counts only children that have ended and been waited for. std::system waits
    // for its shell, so every run is included once it returns, shell start-up too.
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("dcmdjpeg failed");
    getrusage(RUSAGE_CHILDREN, &after);
    // The processes' own CPU time (user and system), per run.
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    const double cpu = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    // The counter is CPU milliseconds per run. For example, 10 runs using 1.5 s of user plus
    // system time show 150.
    state.counters["process_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DcmdjpegProcess)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set before QApplication exists, so no display is needed.
    // benchmark::Initialize then reads its own flags from what QApplication leaves in argv.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarven::createWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The windows are destroyed before the files are removed.
    tarven::destroyWindows();
    std::error_code ec;
    for (const fs::path& p : {plainPath, jpegPath, outPath})
        fs::remove(p, ec);
    return 0;
}
