// The host executable store: finding VUDIDU.EXE and its colour table, reading
// and writing one region record with backup, verification and roll-back, and
// the saved-colours file.
#pragma once

#include <cstdint>

#include "dos/dos.h"

constexpr int search_block = 30720; // bytes of the host held while searching or copying

extern int32_t Goffset; // file offset of the colour table's lead record; 0 = not found yet
extern dos_dirent info; // the host's directory entry (size, date, time)
extern int16_t version; // host version class: 4, 3 or 2

int find_vudidu();
int64_t find_offset();
int get_info(long* size, char* date, char* time, long* offset);

int vudidu_colors(uint8_t* record);
int get_colors();
int verify_changes(const uint8_t* record);
int write_changes(char write_mode);

int backup();
int delete_backup();
int save_colors(const uint8_t* record);
int restore_colors();

void reset_host_state();
