// The services by the names the test seam knows them by.

#include <cerrno>

#include "dos/dos.h"

const char* service_name(dos_service service) {
    static const char* const names[] = {
        "findfirst",
        "searchpath",
        "setdisk",
        "getcurdir",
        "chdir",
        "freespace",
        "open_read",
        "open_write",
        "create",
        "create_new",
        "seek",
        "read",
        "write",
        "close",
        "getftime",
        "setftime",
        "copy_permissions",
        "unlink",
        "rename",
        "fsync",
        "fsync_dir",
        "drop_cache",
        "lock",
        "identify",
        "entry",
    };
    return names[static_cast<int>(service)];
}

bool service_named(const std::string& name, dos_service* service) {
    for (int i = 0; i < dos_service_count; ++i)
        if (name == service_name(static_cast<dos_service>(i))) {
            *service = static_cast<dos_service>(i);
            return true;
        }
    return false;
}
