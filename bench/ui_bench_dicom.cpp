// The DICOM load through the main window, without the matrix dialog: the
// file's bytes read, ReadDicom (walk, tag table, log, boxes) and the first
// RenderView, on the synthetic 3000 x 3000 DX file of bench_dicom, beside
// reading the bytes alone. BM_LoadToFirstPaint is the window's whole load as
// a dropped file takes it (the matrix dialog answered with its proposal) up
// to the first paint, in the steady state of loading one file after another.
// Wall-clock times: the reader reads a large file in parts on threads side by
// side, and the user waits for the wall clock. BM_ReadFileBytesOneRead is the
// bytes read as one read into storage kept from read to read, the plainest
// way a program reads a file.
#include "app/form1.h"
#include "app/startup.h"
#include "io/rawload.h"
#include "platform/dialogs.h"
#include "platform/imagecontrol.h"

#include "../tests/unit/dicom/dicom_bytes.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

std::string writeDx()
{
    using tarven::dicom::testing::DicomBytes;
    constexpr std::uint32_t side = 3000;
    DicomBytes d = DicomBytes::withMeta(tarven::dicom::testing::explicitUid);
    for (std::uint32_t e = 0x20; e < 0x20 + 30; ++e)
        d.ex(0x0008, e, "LO", "VALUE 123456");
    d.ex(0x0018, 0x0060, "DS", "125 ").ex(0x0018, 0x1152, "IS", "3 ");
    d.ex(0x0028, 0x0010, "US", d.us(side)).ex(0x0028, 0x0011, "US", d.us(side));
    d.ex(0x0028, 0x0030, "DS", "0.143\\0.143 ");
    d.ex(0x0028, 0x0100, "US", d.us(16)).ex(0x0028, 0x0101, "US", d.us(14)).ex(0x0028, 0x0102, "US", d.us(13));
    d.ex(0x0028, 0x1050, "DS", "8192").ex(0x0028, 0x1051, "DS", "16384 ");
    d.exHead(0x7FE0, 0x0010, "OW", side * side * 2);
    d.b.resize(d.b.size() + std::size_t{side} * side * 2, 0x11);
    const auto p = std::filesystem::temp_directory_path() / "tarven_ui_bench_dx.dcm";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.b.data()), static_cast<std::streamsize>(d.b.size()));
    return p.string();
}

const std::string& path()
{
    static const std::string p = writeDx();
    return p;
}

void BM_ReadFileBytes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tarven::readWholeFile(path()).data());
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFileBytesOneRead(benchmark::State& state)
{
    tarven::ByteBuffer buffer;
    for (auto _ : state) {
        const int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
        const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
        buffer.resize(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd, buffer.data() + done, size - done, static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (done != size)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_ReadFileBytesOneRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadDicomAndFirstPaint(benchmark::State& state)
{
    TForm1* f = tarven::windows().form1;
    for (auto _ : state) {
        f->imageData = tarven::readWholeFile(path());
        f->EditPixelSpacing->setText(QString());
        f->EditFOV->setText(QString());
        f->ReadDicom();
        f->EditrawPosX->setText(QStringLiteral("1500"));
        f->EditrawPosY->setText(QStringLiteral("1500"));
        f->EditMF->setText(QStringLiteral("1"));
        f->RenderView();
    }
}
BENCHMARK(BM_ReadDicomAndFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes read into storage kept from read to read, as the window reads.
void BM_ReadFileBytesReused(benchmark::State& state)
{
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        tarven::readWholeFile(path(), buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_ReadFileBytesReused)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes read as the window's load reads them: into the storage of the
// image before the one shown, so that a failed read leaves the shown image
// whole. That storage was last written two loads ago.
void BM_ReadFileBytesIntoSpare(benchmark::State& state)
{
    std::vector<std::uint8_t> shown, spare;
    for (auto _ : state) {
        tarven::readWholeFile(path(), spare);
        shown.swap(spare);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_ReadFileBytesIntoSpare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadToFirstPaint(benchmark::State& state)
{
    TForm1* f = tarven::windows().form1;
    TForm1::setRadioIndex(f->RadioGroupMode, 2);
    tarven::setInputHook([](const QString&, const QString&, const QString& proposal) { return std::optional<QString>(proposal); });
    for (auto _ : state) {
        f->dropFiles({QString::fromStdString(path())});
        f->Image1->repaint(); // the window is not shown: the display's bitmap is made, nothing is painted
    }
    if (f->EditrawSizeX->text() != QStringLiteral("3000"))
        state.SkipWithError("the load did not take the matrix");
    tarven::setInputHook({});
}
BENCHMARK(BM_LoadToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadDicomOnly(benchmark::State& state)
{
    TForm1* f = tarven::windows().form1;
    f->imageData = tarven::readWholeFile(path());
    for (auto _ : state) {
        f->EditPixelSpacing->setText(QString());
        f->EditFOV->setText(QString());
        f->ReadDicom();
    }
}
BENCHMARK(BM_ReadDicomOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstPaintOnly(benchmark::State& state)
{
    TForm1* f = tarven::windows().form1;
    f->imageData = tarven::readWholeFile(path());
    f->ReadDicom();
    for (auto _ : state) {
        f->EditrawPosX->setText(QStringLiteral("1500"));
        f->EditrawPosY->setText(QStringLiteral("1500"));
        f->RenderView();
    }
}
BENCHMARK(BM_FirstPaintOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Last, as showing the window warms caches the others would then share:
// the load with the window on screen (the offscreen platform's): the
// synchronous repaint then paints every control the load changed (boxes,
// memos, tag table) besides the display, as the first frame after a load
// does. Above, the window is not shown and the repaint paints nothing.
void BM_LoadToFirstPaintOnScreen(benchmark::State& state)
{
    TForm1* f = tarven::windows().form1;
    f->show();
    QApplication::processEvents();
    TForm1::setRadioIndex(f->RadioGroupMode, 2);
    tarven::setInputHook([](const QString&, const QString&, const QString& proposal) { return std::optional<QString>(proposal); });
    for (auto _ : state) {
        f->dropFiles({QString::fromStdString(path())});
        f->Image1->repaint();
    }
    if (f->EditrawSizeX->text() != QStringLiteral("3000"))
        state.SkipWithError("the load did not take the matrix");
    tarven::setInputHook({});
    f->hide();
    QApplication::processEvents();
}
BENCHMARK(BM_LoadToFirstPaintOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarven::createWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    tarven::destroyWindows();
    return 0;
}
