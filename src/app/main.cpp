#include "app/app.h"
#include "app/file_services.h"

// The file services are chosen here, once, from the options before the
// keyword or verb, and handed down to the whole run.
int main(int argc, char** argv) {
    run_start start = start_run(argc, argv);
    if (!start.files) return start.status; // its line is printed
    program p(*start.files);
    end_program(p, dovariz_main(static_cast<int>(start.argv.size()) - 1, start.argv.data(), p));
}
