// The help viewer with its seven pages, and the info screen.
#pragma once

#include <cstdint>
#include <string>

extern int page;
extern const char* qmeversion;
extern int64_t get_size;
extern char get_date[11];
extern char get_time[9];
extern int64_t get_offset;

void help_screen();
void get_page();
void init_help();
void help1();
void help2();
void help3();
void help4();
void help5();
void help6();
void help7();

void info_screen();
// The info box's line about the host: "VUDIDU.EXE   size  date  time  OFFSET:
// offset", with narrower gaps, and then "VUDIDU" alone, for values so wide
// (hosts of many megabytes) that it would reach the box's frame.
std::string info_host_line(int64_t size, const char* date, const char* time, int64_t offset);

void reset_help_state();
