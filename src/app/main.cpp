#include "app/app.h"

int main(int argc, char** argv) {
    program p;
    end_program(p, dovariz_main(argc, argv, p));
}
