#include "app/app.h"

int main(int argc, char** argv) {
    end_program(dovariz_main(argc, argv));
}
