// The test seam: a failure switch per service and a stand-in free-space figure.

#include <cerrno>

#include "dos/dos.h"
#include "dos/dos_internal.h"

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

dos_seams& dos_test_seams() {
    static dos_seams seams;
    return seams;
}

namespace dos_internal {

// A failure reads as an I/O error unless the seam sets errno itself.
bool failing(dos_service service) {
    const dos_seams& seams = dos_test_seams();
    if (!seams.fail) return false;
    const int before = errno;
    errno = EIO;
    if (seams.fail(service)) return true;
    errno = before;
    return false;
}

} // namespace dos_internal
