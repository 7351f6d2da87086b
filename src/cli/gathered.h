#pragma once
// Running a command whose output is gathered whole before anything is
// printed, so that a failure leaves only its message: nothing half-written.
#include "common/errors.h"

#include <functional>
#include <ostream>
#include <string_view>

namespace tarven::cli {

// A mistake in the command line found while the command runs: its message,
// then the usage, and the exit code for a usage error.
class CommandLineError : public Error {
public:
    using Error::Error;
};

// Runs `run` with a buffer for the output and one for the warnings. On
// success the warnings go to err, then the output to out (exitOk). On a
// CommandLineError "tarven-cli: MESSAGE", a new line and `usage` go to err
// (exitUsage); on any other exception only its message (exitFailed).
int runGathered(std::ostream& out, std::ostream& err, std::string_view usage,
                const std::function<void(std::ostream& output, std::ostream& warnings)>& run);

} // namespace tarven::cli
