// The second line of a refusal: the fixed text on standard output says what
// failed, one line on standard error says where the program looked and what
// the user can do about it.
#pragma once

#include "host/host.h"

// After a region could not be read: no VUDIDU.EXE here or along PATH, or the
// one found could not be read or holds no colour table. Looks for the host
// again, so the caller returns to the user's directory afterwards.
void explain_read_failure(host_store& store);
// After a host too old to edit: which file it was and its date. The host's
// directory is current and the table holds its entry.
void explain_version_failure(const host_store& store);
