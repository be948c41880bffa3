// tamrix-pov37: the command line to a job, the job to an exit status.
#include <csignal>
#include <iostream>
#include <span>

#include "pov37/conversion.h"
#include "pov37/options.h"

int main(int argc, char** argv) {
    // A file-size limit then fails a write, and the staged file is removed, instead of the
    // signal ending the run with the staged file left behind.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const auto arguments = std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
    const int status = tamrix::pov37::runTool(tamrix::pov37::parseOptions(arguments), std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : tamrix::pov37::badInput;
}
