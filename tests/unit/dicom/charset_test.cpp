// Specific Character Set: pydicom's character-set files, whose Patient's
// Names are listed in their FileInfo.txt, read by our walk in UTF-8.
#include "dicom/charset.h"
#include "dicom/walk.h"
#include "io/rawload.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarven;
using namespace tarven::dicom;
namespace fs = std::filesystem;

namespace {
const fs::path charsets = "/usr/lib/python3/dist-packages/pydicom/data/charset_files";

std::string patientName(const WalkResult& r)
{
    for (const TagRow& row : r.rows)
        if (row.group == 0x0010 && row.element == 0x0010 && row.data)
            return *row.data;
    return "(none)";
}
} // namespace

TEST(CharacterSets, PatientNamesOfRealFilesInUtf8)
{
    if (!fs::exists(charsets / "chrH32.dcm"))
        GTEST_SKIP() << "pydicom's character-set files are missing";
    struct Case {
        const char* file;
        std::string name;
    };
    const Case cases[] = {
        {"chrH31.dcm", "Yamada^Tarou=山田^太郎=やまだ^たろう"},
        {"chrH32.dcm", "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
        {"chrJapMulti.dcm", "やまだ^たろう "},
        {"chrFren.dcm", "Buc^Jérôme"},
        {"chrGerm.dcm", "Äneas^Rüdiger "},
        {"chrRuss.dcm", "Люкceмбypг"},
        {"chrGreek.dcm", "Διονυσιος "},
        {"chrArab.dcm", "قباني^لنزار "},
        {"chrHbrw.dcm", "שרון^דבורה"},
        {"chrI2.dcm", "Hong^Gildong=洪^吉洞=홍^길동"},
        {"chrX1.dcm", "Wang^XiaoDong=王^小東= "},
        {"chrX2.dcm", "Wang^XiaoDong=王^小东="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = readWholeFile((charsets / c.file).string());
        const WalkResult r = walkDicom(bytes, builtinDictionary(), false);
        EXPECT_EQ(patientName(r), c.name);
        // The element log shows the same text.
        bool logged = false;
        for (const std::string& line : r.log)
            logged = logged || line.find(c.name.substr(0, c.name.find_last_not_of(' ') + 1)) != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// The escape sequences of ISO 2022 switch sets within a value and reset at
// each delimiter; a set this program cannot convert leaves the bytes.
TEST(CharacterSets, Iso2022JapaneseAndUnknownSets)
{
    const TextDecoder jis("\\ISO 2022 IR 87");
    EXPECT_EQ(jis.toUtf8("\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B", true), "山田^太郎");
    // A delimiter returns to the first set even without an escape back.
    EXPECT_EQ(jis.toUtf8("\x1b$B;3ED^ABC", true), "山田^ABC");
    const TextDecoder kana("ISO 2022 IR 13\\ISO 2022 IR 87");
    EXPECT_EQ(kana.toUtf8("\xd4\xcf\xc0\xde^\xc0\xdb\xb3", true), "ﾔﾏﾀﾞ^ﾀﾛｳ");
    EXPECT_FALSE(jis.toUtf8("\x1b$B;", false)); // half a character
    // A set nobody knows: ASCII reads as itself, anything else keeps its bytes.
    const TextDecoder unknown("ISO_IR 999");
    EXPECT_EQ(unknown.toUtf8("abc", false).value_or("(kept)"), "abc");
    EXPECT_FALSE(unknown.toUtf8("ab\xe9", false));
}
