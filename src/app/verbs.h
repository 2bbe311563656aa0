// The command-line verbs beyond the keywords: show, export, import, undo and
// history. They never take over the terminal, print their data on standard
// output and what went wrong on standard error.
#pragma once

#include <string>

// Runs the verb named by the arguments, when they name one with the right
// number of words after it, and stores its exit status. False for anything
// else, which the keywords and the usage text then handle as before.
bool run_verb(int argc, char** argv, int* status);

// The verbs themselves, each given the word after it (nullptr when none),
// with the user's drive and directory current. Their exit status.
int show_verb(const char* region);
int export_verb(const char* file);
int import_verb(const char* file);
int undo_verb();
int history_verb();

// Prints one line on standard error.
void print_problem(const std::string& text);
