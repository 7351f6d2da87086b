#pragma once
// tarven-cli nps and dqe: the 2D noise power spectrum, its normalised form and the DQE
// (IEC 62220-1-1) from the command line. They take several files and options of their own, so they
// parse their command line here; cli.cpp lists them and hands them over.
#include "cli/cli.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarven::cli {

bool isNoiseCommand(std::string_view name);

// The usage lines of the two commands (for the general help).
extern const char* const kNpsUsage;
extern const char* const kDqeUsage;

// Runs "nps ..." or "dqe ..." (args[0] is the command). Exit status as run().
int runNoiseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const Services& services);

} // namespace tarven::cli
