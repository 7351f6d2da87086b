#pragma once
// The results of a CT image-quality run as the "CT" window shows and copies
// them: one row per quantity with its value (general number format) and unit,
// and the curves as TAB-separated CR LF tables.
#include "ct/ctnoise.h"
#include "ct/dprime.h"
#include "ct/ttf.h"

#include <optional>
#include <string>
#include <vector>

namespace tarven::ct {

struct ResultRow {
    std::string quantity, value, unit;
};

struct CtRun {
    std::optional<CtNoiseResult> noise;
    std::vector<InsertGuess> guesses;
    std::vector<TtfResult> ttfs;
    std::optional<Task> task;
    Observer observer = Observer::Npw;
    EyeFilter eye;
    std::vector<DprimeResult> dprimes; // one per insert when there is a noise result and a task
};

// d' of the task from the radial NPS and one insert's TTF.
DprimeResult dprimeOf(const CtNoiseResult& noise, const TtfResult& ttf, const Task& task, Observer observer,
                      const EyeFilter& eye);

std::vector<ResultRow> resultRows(const CtRun& run);

// "quantity<TAB>value<TAB>unit" heading, then the rows; CR LF after each line.
std::string resultsText(const std::vector<ResultRow>& rows);

// The radial NPS ("c/mm", "NPS (HU^2 mm^2)") and the TTFs (a column per
// insert), TAB-separated, CR LF after each line.
std::string npsText(const CtNoiseResult& noise);
std::string ttfText(const std::vector<TtfResult>& ttfs);

} // namespace tarven::ct
