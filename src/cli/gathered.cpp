/*
 * Runs a command into two string buffers and prints them only if it returns normally, so any
 * exception leaves nothing but a message on err and an exit code.
 */
#include "cli/gathered.h"

#include "cli/cli.h"

#include <new>
#include <sstream>

namespace tarven::cli {

int runGathered(std::ostream& out, std::ostream& err, std::string_view usage,
                const std::function<void(std::ostream& output, std::ostream& warnings)>& run)
{
    std::ostringstream buffer, warnings;
    try {
        run(buffer, warnings);
    } catch (const CommandLineError& e) {
        err << "tarven-cli: " << e.what() << "\n" << usage;
        return exitUsage;
    } catch (const std::bad_alloc&) {
        err << "out of memory\n";
        return exitFailed;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return exitFailed;
    }
    // The warnings are written before the output.
    err << warnings.str();
    out << buffer.str();
    out.flush();
    return exitOk;
}

} // namespace tarven::cli
