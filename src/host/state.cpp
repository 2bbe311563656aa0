// The host store's globals and their initial values.
#include "host/host.h"

int32_t Goffset = 0;
dos_dirent info;
int16_t version = 4;

void reset_host_state() {
    Goffset = 0;
    info = dos_dirent{};
    version = 4;
}
