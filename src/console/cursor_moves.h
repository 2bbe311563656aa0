// The control sequences that move the cursor on the current terminal, and
// the cheapest of them for a move: single-step forms (a backspace is one
// byte, a reverse index two), counted moves, a return to the first column,
// line feeds where the terminal keeps the column, absolute moves. The
// sequences with a number are made once for each number and kept.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/terminal_strings.h"

namespace con {

// Takes `way` for `best` where it is shorter, or where `best` is empty; an
// empty way (a capability the terminal lacks) is never taken.
void keep_shorter(std::string& best, std::string way);

class cursor_moves {
  public:
    cursor_moves() = default;
    cursor_moves(const terminal_strings& s, int cols, int rows);

    // The cheapest move along a row from column `from` to column `to`; empty
    // when they are the same.
    std::string along_row(int from, int to) const;

    // A way from column `from` of row `from_row` onto row `to_row` (another
    // row), and the column it leaves the cursor in.
    struct onto_row {
        std::string bytes;
        int column;
    };
    // Every such way worth trying, the cheapest for each column it ends in.
    std::vector<onto_row> onto(int from, int from_row, int to_row) const;

    // To (x, y) of the screen wherever the cursor is.
    std::string absolute(int x, int y) const;

  private:
    // One capability with a number, for every number the screen can need.
    struct counted {
        std::vector<std::string> made; // by number; empty where the capability is missing
        const std::string& operator()(int n) const;
    };
    static counted make(const std::function<std::string(int)>& f, int limit, int first);
    static std::string repeated(const std::string& step, int n);

    std::function<std::string(int, int)> move_to_;
    int cols_ = 0, rows_ = 0;
    mutable std::vector<std::string> absolute_made_; // row by row, made when first needed
    std::string home_, line_start_, left_one_, right_one_, up_one_, reverse_index_;
    std::string down_one_;
    bool down_keeps_column_ = false; // else down_one_ is a line feed that returns as well
    counted to_column_, to_row_, right_, left_, up_, down_;
};

} // namespace con
