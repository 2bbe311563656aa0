#include "app/app.h"
#include "dos_posix/posix_files.h"

// The file services are chosen here, once, and handed down to the whole run.
int main(int argc, char** argv) {
    posix_files files;
    program p(files);
    end_program(p, dovariz_main(argc, argv, p));
}
