// The command-line verbs beyond the keywords: show, export, import, undo and
// history. They never take over the terminal, print their data on standard
// output and what went wrong on standard error.
#pragma once

#include <string>
#include <vector>

#include "app/app.h"
#include "colour/vision.h"

// Runs the verb named by the arguments, when they name one with the right
// number of words after it, and stores its exit status. False for anything
// else, which the keywords and the usage text then handle as before.
bool run_verb(program& p, int argc, char** argv, int* status);
// The same for the picture verbs (shot, ...), which take options.
bool run_picture_verb(program& p, int argc, char** argv, int* status);

// The verbs in lower case, for the suggestions of a mistake.
std::vector<std::string> verb_words();
// What is wrong with a command line that begins with a verb (`words` without
// the program's name): a word too many or too few, or a word after it that
// it does not know, as one line without "dovariz: "; "" when it is right or
// begins with no verb.
std::string verb_mistake(const std::vector<std::string>& words);

// The verbs themselves, each given the word after it (nullptr when none),
// with the user's drive and directory current. Their exit status.
int show_verb(program& p, const char* region);
// show, with the contrast as a reader of that vision sees it (`show --see`).
int show_seen_verb(program& p, const char* region, vision seen);
int export_verb(program& p, const char* file);
int import_verb(program& p, const char* file);
int undo_verb(program& p);
int history_verb(program& p);

// Prints a verb's listing on standard output: 0, or 1 after a line on
// standard error when it could not be written (a full disk, a closed pipe).
int print_listing(const std::string& text);
// Prints one line on standard error.
void print_problem(const std::string& text);
// The host could not be found or read: the program's line for it and where
// it looked, both on standard error (standard output is the verbs' data).
void report_host_unreadable(program& p);

// Tells how a verb's write ended: the line naming the regions written (and
// `how`, when there is one) on standard output at the end when the host
// holds them, the line of what went wrong on standard error. The exit status.
int report_verb_write(program& p, const write_report& written, int regions, const std::string& how);
