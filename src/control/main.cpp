// The program: the process's arguments and standard output handed to the run, once the
// signals that would cut a run short for no good reason are set aside.
#include <csignal>
#include "control/run.h"
#include "files/program_arguments.h"

namespace {
constexpr int standardOutput = 1;  // the same descriptor on POSIX and in the Windows C run time
}

int main(int argc, char** argv) {
    // A reader that goes away early (tamrix 2 | head) must not stop a conversion half way
    // through the scene file; the lost screen output does no harm.
#ifdef SIGPIPE  // Windows has no such signal: a write to a closed pipe just fails there
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // The scene and the guide meet a file-size limit as a failed write (the files take
    // care of that themselves); the screen, when it goes to a file, must not end the run
    // at the limit either: what it cannot write is lost, as with a closed pipe.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const tamrix::ProgramArguments arguments(argc, argv);
    return tamrix::runProcess(arguments.view(), standardOutput);
}
