/*
 * Turns a CT run into display rows and TAB-separated text, and wraps the d' computation for one
 * insert. resultRows lists the noise quantities when a noise result exists, then six rows per TTF
 * insert, plus a d' row where run.dprimes has an entry at that index. resultsText, npsText and
 * ttfText write the rows and curves with CR LF line ends.
 */
#include "ct/report.h"

#include "common/numeric.h"

namespace tarven::ct {

namespace {

std::string g(double v) { return formatGeneral(v); }
// An unset value, such as an f50 not reached below Nyquist, prints as "not reached".
std::string g(const std::optional<double>& v) { return v ? formatGeneral(*v) : std::string("not reached"); }

} // namespace

DprimeResult dprimeOf(const CtNoiseResult& noise, const TtfResult& ttf, const Task& task, Observer observer,
                      const EyeFilter& eye)
{
    // The radial NPS and the TTF are each copied into a Curve of frequencies and values for
    // dprime.
    const Curve nps{noise.nps.radial.frequency, noise.nps.radial.value};
    const Curve t{ttf.frequency, ttf.ttf};
    return dprime(nps, t, task, observer, eye);
}

std::vector<ResultRow> resultRows(const CtRun& run)
{
    std::vector<ResultRow> rows;
    if (run.noise) {
        const CtNoiseResult& n = *run.noise;
        rows.push_back({"noise SD (pixel)", g(n.noiseSd), "HU"});
        rows.push_back({"noise SD spread between ROIs", g(n.noiseSdSpread), "HU"});
        rows.push_back({"noise from NPS integral", g(n.noiseFromNps), "HU"});
        rows.push_back({"NPS integral", g(n.npsIntegral), "HU^2"});
        rows.push_back({"mean", g(n.meanHu), "HU"});
        rows.push_back({"f_peak", g(n.peakFrequency), "c/mm"});
        rows.push_back({"f_av", g(n.averageFrequency), "c/mm"});
        // The ROI size in pixels is the first ROI's width, or 0 when there are no ROIs.
        rows.push_back({"ROIs", std::to_string(n.rois.size()) + " per slice x " + std::to_string(n.slices) + " slices, " +
                                    std::to_string(n.rois.empty() ? 0 : n.rois.front().rect.w) + " px",
                        ""});
        rows.push_back({"detrend order (per ROI)", std::to_string(n.nps.detrendOrder), ""});
        rows.push_back({"pixel spacing x, y", g(n.dx) + ", " + g(n.dy), "mm"});
    }
    for (std::size_t i = 0; i < run.ttfs.size(); ++i) {
        const TtfResult& t = run.ttfs[i];
        const std::string p = "insert " + std::to_string(i + 1) + " ";
        rows.push_back({p + "f50", g(t.f50), "c/mm"});
        rows.push_back({p + "f10", g(t.f10), "c/mm"});
        rows.push_back({p + "contrast", g(t.contrast), "HU"});
        rows.push_back({p + "CNR", g(t.cnr), ""});
        rows.push_back({p + "CNR total", g(t.cnrTotal), ""});
        rows.push_back({p + "centre x, y", g(t.centreX) + ", " + g(t.centreY), "px"});
        // An insert with no entry in dprimes gets no d' row.
        if (i < run.dprimes.size())
            rows.push_back({p + "d'", g(run.dprimes[i].dprime), ""});
    }
    if (run.task && !run.dprimes.empty())
        rows.push_back({"d' task", run.dprimes.front().method, ""});
    return rows;
}

std::string resultsText(const std::vector<ResultRow>& rows)
{
    std::string s = "quantity\tvalue\tunit\r\n";
    for (const ResultRow& r : rows)
        s += r.quantity + "\t" + r.value + "\t" + r.unit + "\r\n";
    return s;
}

std::string npsText(const CtNoiseResult& noise)
{
    std::string s = "c/mm\tNPS (HU^2 mm^2)\r\n";
    for (std::size_t k = 0; k < noise.nps.radial.frequency.size(); ++k)
        s += g(noise.nps.radial.frequency[k]) + "\t" + g(noise.nps.radial.value[k]) + "\r\n";
    return s;
}

std::string ttfText(const std::vector<TtfResult>& ttfs)
{
    std::string s = "c/mm";
    for (std::size_t i = 0; i < ttfs.size(); ++i)
        s += ttfs.size() == 1 ? std::string("\tTTF") : "\tTTF insert " + std::to_string(i + 1);
    s += "\r\n";
    if (ttfs.empty())
        return s;
    // Rows follow the first insert's frequencies, and the other inserts' values are printed on
    // those rows by index; an insert with fewer samples leaves its cells empty.
    for (std::size_t k = 0; k < ttfs[0].frequency.size(); ++k) {
        s += g(ttfs[0].frequency[k]);
        for (const TtfResult& t : ttfs)
            s += "\t" + (k < t.ttf.size() ? g(t.ttf[k]) : std::string());
        s += "\r\n";
    }
    return s;
}

} // namespace tarven::ct
