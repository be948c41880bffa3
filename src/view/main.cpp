// tamrix-view: the command line to a served page, the page to an exit status.
#include <csignal>
#include <iostream>
#include <span>
#include <string>

#include "files/program_arguments.h"
#include "view/access_token.h"
#include "view/browser.h"
#include "view/field_files.h"
#include "view/http_server.h"
#include "view/options.h"

namespace {

constexpr int done = 0;
constexpr int badInput = 1;
constexpr int usageError = 2;

int fail(const std::string& message) {
    std::cerr << "tamrix-view: " << message << '\n';
    return badInput;
}

// The job the command line asks for, to its exit status.
int runJob(int argc, char** argv) {
    using namespace tamrix::view;
    const tamrix::ProgramArguments arguments(argc, argv);
    const Options options = parseOptions(arguments.view());
    switch (options.job) {
        case Job::help:
            std::cout << usageText;
            std::cout.flush();
            return std::cout ? done : badInput;
        case Job::version:
            std::cout << "tamrix-view " TAMRIX_VERSION "\n";
            std::cout.flush();
            return std::cout ? done : badInput;
        case Job::usageError:
            std::cerr << "tamrix-view: " << options.error << "\nTry 'tamrix-view --help' for more information.\n";
            return usageError;
        case Job::serve: break;
    }
    auto loaded = loadField(".", options.name);
    if (loaded.index() == 1) return fail(std::get<1>(loaded));
    Served served;
    served.field = std::move(std::get<0>(loaded));
    served.folder = ".";
    served.token = makeToken();
    Server server(std::move(served), options.port);
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/" + server.token() + "/";
    std::cout << address << std::endl;
    // An address nobody got is a page nobody can open.
    if (!std::cout) return fail("the page's address could not be written to standard output");
    if (options.openBrowser) openBrowser(address);
    server.run();
    return done;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed standard output or a page gone mid-answer is a failed write, not the end.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // A file-size limit fails the save, which says so, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Whatever fails, memory included, is said; the server leaves nothing behind.
    try {
        return runJob(argc, argv);
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }
}
