// Writing the region being edited into the host as one transaction: backup,
// write with the stamp kept, verification, roll-back, saved colours.
#include <cstdio>

#include "app/app.h"
#include "colour/colour.h"
#include "host/host.h"
#include "host/host_io.h"

namespace {

// Puts the untouched copy back in one step: the host is never missing.
bool roll_back() {
    return dos_rename("VUDIDU.BAK", "VUDIDU.EXE") == 0;
}

// Nothing has been written yet, so the backup is not needed; should the host
// itself have gone meanwhile, the backup takes its place instead.
void drop_backup() {
    dos_dirent host;
    if (dos_findfirst("VUDIDU.EXE", &host) == 0)
        delete_backup();
    else
        roll_back();
}

// Writes the record of region `color_flag` with the host's stamp kept.
// 0 written; 1 host not openable; 2 seek failed; 3 short write.
int write_record(int32_t table, const uint8_t* record) {
    host_file host(dos_open_write("VUDIDU.EXE"));
    if (!host.ok()) return 1;
    dos_ftime stamp;
    bool have_stamp = dos_getftime(host.get(), &stamp) == 0;
    long at = table + 40L * color_flag;
    if (dos_seek(host.get(), at, SEEK_SET) != at) return 2;
    int result = write_full(host.get(), record, record_size) == record_size ? 0 : 3;
    if (have_stamp) dos_setftime(host.get(), &stamp);
    host.close();
    return result;
}

} // namespace

int write_changes(char write_mode) {
    // An ending signal waits until the host is written and verified, or rolled back.
    signal_hold hold;
    const bool with_backup = write_mode == 1;

    int result = find_vudidu();
    if (result != 0) return result;
    if (with_backup && (result = backup()) != 0) return result;
    int32_t table = find_offset();
    if (table <= 9) {
        if (with_backup) drop_backup();
        return table;
    }
    if (write_mode == 2) return restore_colors();

    uint8_t record[record_size];
    convert_to_array(record);
    result = write_record(table, record);
    if (result == 1 || result == 2) {
        if (with_backup) drop_backup();
        return result;
    }
    if (result == 3) {
        // Part of the record may have gone in: the untouched copy goes back.
        if (with_backup) roll_back();
        return result;
    }

    if (verify_changes(record) != 0) {
        if (with_backup) roll_back();
        return 1;
    }
    if (with_backup && delete_backup() != 0) return 1;
    save_colors(record);
    return 0;
}
