/*
 * Passes the exit status of dovariz_main to end_program, which ends the process.
 */
#include "app/app.h"

int main(int argc, char** argv) {
    program p;
    end_program(dovariz_main(argc, argv, p));
}
