// The test seam: a failure switch per service and a stand-in free-space figure.

#include <cerrno>

#include "dos/dos.h"
#include "dos/dos_internal.h"

dos_seams& dos_test_seams() {
    static dos_seams seams;
    return seams;
}

namespace dos_internal {

// A failure reads as an I/O error unless the seam sets errno itself.
bool failing(const char* service) {
    const dos_seams& seams = dos_test_seams();
    if (!seams.fail) return false;
    const int before = errno;
    errno = EIO;
    if (seams.fail(service)) return true;
    errno = before;
    return false;
}

} // namespace dos_internal
