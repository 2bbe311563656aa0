// The pure file formats and checks of the program's own files: what the
// bytes mean, with no file opened. Above the model (colour/) and below every
// room that reads or writes a file:
//   formats/own_files.h      the names of the files kept beside the host, each
//                            with its temporary, and what a name is among them
//   formats/history.h        the history of the colour block, state by state,
//                            and its file form (DOVARIZ.HIS)
//   formats/history_check.h  whether a history's states are as this program
//                            writes them, checked when one is used
//   formats/saved_check.h    the records that would hide the colour table, and
//                            the check of the saved colours (DOVARIZ.CLR)
//   formats/content_hash.h   the hash that ties the journal to the backup
#pragma once

#include "formats/content_hash.h"
#include "formats/history.h"
#include "formats/history_check.h"
#include "formats/own_files.h"
#include "formats/saved_check.h"
