// tamrix-pov37: the command line to a job, the job to an exit status.
#include <csignal>
#include <iostream>
#include <new>

#include "files/program_arguments.h"
#include "pov37/conversion.h"
#include "pov37/options.h"

int main(int argc, char** argv) {
    // A file-size limit then fails a write, and the temporary file is removed, instead of
    // the signal ending the run with the temporary file left behind.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    try {
        const tamrix::ProgramArguments arguments(argc, argv);
        const int status = tamrix::pov37::runTool(tamrix::pov37::parseOptions(arguments.view()), std::cout, std::cerr);
        std::cout.flush();
        return std::cout ? status : tamrix::pov37::badInput;
    } catch (const std::bad_alloc&) {
        // Caught, so that the stack unwinds and a temporary file is removed on the way.
        std::cerr << "tamrix-pov37: out of memory\n";
        return tamrix::pov37::badInput;
    }
}
