// The test seam: a failure switch per service and a stand-in free-space figure.

#include <cerrno>

#include "dos/dos.h"
#include "dos/dos_internal.h"

dos_seams& dos_test_seams() {
    static dos_seams seams;
    return seams;
}

namespace dos_internal {

bool failing(const char* service) {
    const dos_seams& seams = dos_test_seams();
    if (!seams.fail || !seams.fail(service)) return false;
    errno = EIO;
    return true;
}

} // namespace dos_internal
