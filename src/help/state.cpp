// The help viewer's and info screen's globals and their initial values.
#include "help/help.h"

#include <cstring>

int page = 0;
const char* qmeversion = "1.00.24";
int64_t get_size = 0;
char get_date[11] = "";
char get_time[9] = "";
int64_t get_offset = 0;

void reset_help_state() {
    page = 0;
    get_size = get_offset = 0;
    std::memset(get_date, 0, sizeof get_date);
    std::memset(get_time, 0, sizeof get_time);
}
