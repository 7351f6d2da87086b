#include "dicom/charset.h"

#include "dicom/decoder_module.h"

#include <iconv.h>

#include <algorithm>
#include <vector>

namespace tarven::dicom {

namespace {

std::vector<std::string> valuesOf(const std::string& set)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t bs = set.find('\\', from);
        std::string v = set.substr(from, bs == std::string::npos ? std::string::npos : bs - from);
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
        while (!v.empty() && v.front() == ' ')
            v.erase(v.begin());
        out.push_back(v);
        if (bs == std::string::npos)
            return out;
        from = bs + 1;
    }
}

// The Japanese sets of ISO 2022 (JIS X 0201 katakana, JIS X 0208, JIS X 0212)
// are not among the C library's encodings under their DICOM names. Their
// code extension (escape sequences, reset to the first set at every
// delimiter) is undone here into EUC-JP, which holds all of them, and the C
// library's converter turns that into UTF-8.
class JapaneseIso2022 {
public:
    static std::optional<JapaneseIso2022> of(const std::vector<std::string>& sets)
    {
        JapaneseIso2022 j;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const std::string& s = sets[i];
            const bool known = s.empty() || s == "ISO 2022 IR 6" || s == "ISO 2022 IR 13" || s == "ISO 2022 IR 87" ||
                               s == "ISO 2022 IR 159" || (i == 0 && s == "ISO_IR 13");
            if (!known)
                return std::nullopt;
        }
        j.firstKatakana_ = !sets.empty() && (sets[0] == "ISO 2022 IR 13" || sets[0] == "ISO_IR 13");
        return j;
    }

    std::optional<std::string> toUtf8(std::string_view in, bool personName) const
    {
        enum class G0 { Ascii, Jis0208, Jis0212 } g0 = G0::Ascii;
        bool katakana = firstKatakana_; // G1 holds JIS X 0201 katakana
        std::string euc;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const auto c = static_cast<unsigned char>(in[i]);
            if (c == 0x1B) {
                const std::string_view rest = in.substr(i + 1);
                if (rest.starts_with("$B") || rest.starts_with("$@"))
                    g0 = G0::Jis0208, i += 2;
                else if (rest.starts_with("$(D"))
                    g0 = G0::Jis0212, i += 3;
                else if (rest.starts_with("(B") || rest.starts_with("(J"))
                    g0 = G0::Ascii, i += 2;
                else if (rest.starts_with(")I"))
                    katakana = true, i += 2;
                else
                    return std::nullopt;
                continue;
            }
            const bool delimiter = c == '\\' || c == '\r' || c == '\n' || c == '\t' || c == '\f' ||
                                   (personName && (c == '^' || c == '='));
            if (delimiter) {
                g0 = G0::Ascii;
                katakana = firstKatakana_;
                euc.push_back(static_cast<char>(c));
            } else if (c >= 0x80) {
                if (!katakana || c < 0xA1 || c > 0xDF)
                    return std::nullopt;
                euc.push_back(static_cast<char>(0x8E));
                euc.push_back(static_cast<char>(c));
            } else if (g0 == G0::Ascii || c <= 0x20) {
                euc.push_back(static_cast<char>(c));
            } else {
                if (i + 1 >= in.size())
                    return std::nullopt;
                if (g0 == G0::Jis0212)
                    euc.push_back(static_cast<char>(0x8F));
                euc.push_back(static_cast<char>(c | 0x80));
                euc.push_back(static_cast<char>(static_cast<unsigned char>(in[++i]) | 0x80));
            }
        }
        return eucToUtf8(euc);
    }

private:
    static std::optional<std::string> eucToUtf8(const std::string& euc)
    {
        iconv_t cd = iconv_open("UTF-8", "EUC-JP");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return std::nullopt;
        std::string out(euc.size() * 4 + 4, '\0');
        char* src = const_cast<char*>(euc.data());
        std::size_t left = euc.size();
        char* dst = out.data();
        std::size_t room = out.size();
        const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        iconv_close(cd);
        if (rc == static_cast<std::size_t>(-1) || left != 0)
            return std::nullopt;
        out.resize(out.size() - room);
        return out;
    }

    bool firstKatakana_ = false;
};

} // namespace

struct TextDecoder::Impl {
    std::string set;
    std::optional<JapaneseIso2022> japanese;
    // The library's converter for every other set (see dicom/decoder_module.h),
    // opened by the first value that needs it.
    const DecoderModule* library = nullptr;
    void* converter = nullptr;
    bool unknownSet = false;

    ~Impl()
    {
        if (converter)
            library->closeCharacterSet(converter);
    }
};

TextDecoder::TextDecoder(std::string_view specificCharacterSet) : impl_(std::make_unique<Impl>())
{
    std::string set(specificCharacterSet);
    while (!set.empty() && (set.back() == ' ' || set.back() == '\0'))
        set.pop_back();
    // Without a set, or with the default repertoire alone, values are ASCII
    // and are shown as they are.
    if (set.empty() || set == "ISO_IR 6" || set == "ISO_IR 192")
        return;
    impl_->japanese = JapaneseIso2022::of(valuesOf(set));
    impl_->set = std::move(set);
    active_ = true;
}

TextDecoder::~TextDecoder() = default;

std::optional<std::string> TextDecoder::toUtf8(std::string_view bytes, bool personName) const
{
    if (!active_)
        return std::nullopt;
    if (impl_->japanese)
        return impl_->japanese->toUtf8(bytes, personName);
    // Every set the library converts has ASCII as its first graphic set: a
    // value without escape sequences and without bytes above 127 reads the
    // same in UTF-8, and needs no converter (most values of most files).
    const bool ascii = std::none_of(bytes.begin(), bytes.end(), [](char c) {
        return c == '\x1B' || static_cast<unsigned char>(c) >= 0x80;
    });
    if (ascii)
        return std::string(bytes);
    if (impl_->unknownSet)
        return std::nullopt;
    if (!impl_->converter) {
        // A program without the library's converter says so (Error) rather
        // than show text in a set it cannot read as if it were converted.
        impl_->library = &decoderModule();
        impl_->converter = impl_->library->openCharacterSet(impl_->set);
        if (!impl_->converter) {
            impl_->unknownSet = true; // shown as its bytes
            return std::nullopt;
        }
    }
    std::string out;
    if (!impl_->library->convertToUtf8(impl_->converter, bytes, personName, out))
        return std::nullopt;
    return out;
}

bool charsetVr(std::string_view vr)
{
    static constexpr std::string_view text[] = {"SH", "LO", "ST", "LT", "UT", "PN", "UC"};
    return std::find(std::begin(text), std::end(text), vr) != std::end(text);
}

} // namespace tarven::dicom
