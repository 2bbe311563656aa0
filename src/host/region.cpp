// Reading the region being edited from the host, and the host's version.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "colour/colour.h"
#include "host/host.h"
#include "host/host_io.h"

int vudidu_colors(uint8_t* record) {
    int64_t table = find_table();
    if (table <= 9) return 1;
    host_file host(dos_open_read(host_name()));
    if (!host.ok()) {
        note_cause("Opening VUDIDU.EXE");
        tell_user("Cannot open VUDIDU.EXE.\n");
        return 1;
    }
    int64_t at = table + 40LL * color_flag;
    if (dos_seek(host.get(), at, SEEK_SET) != at) return 2;
    if (read_full(host.get(), record, record_size) != record_size) return 3;
    return 0;
}

int get_colors() {
    if (vudidu_colors(colors) != 0) return 1;
    convert_to_variables(colors);
    if (info.date <= last_version3_date) version = 3;
    if (info.date <= last_version2_date) version = 2;
    return 0;
}

int verify_changes(const uint8_t* record) {
    uint8_t written[record_size];
    if (vudidu_colors(written) != 0) return 1;
    return std::memcmp(written, record, record_size) == 0 ? 0 : 1;
}
