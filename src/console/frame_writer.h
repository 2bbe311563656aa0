// The bytes that bring the terminal from what it shows to the screen model:
// only the cells that changed, each pen change as the parts of the pen that
// changed, in one sequence where the terminal takes one, and the cheapest
// move between them. It remembers what the terminal shows, so nothing is
// reset at the end of a frame.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal_strings.h"

namespace con {

class frame_writer {
  public:
    explicit frame_writer(terminal_strings strings);

    // The terminal is cols x rows and shows nothing known (at the start,
    // after a resize, after it was given back for a while): the next frame
    // clears it and draws everything, the margins around the model too.
    void restart(int cols, int rows);

    // The bytes that make the terminal show the model with its top left cell
    // at terminal column origin_x, row origin_y (0-based), and put the
    // cursor where the model has it.
    std::string frame(const model& m, int origin_x, int origin_y);

    // A one-line notice alone on a cleared terminal; the next frame draws
    // everything again.
    std::string notice(int row, int column, const std::string& text);

  private:
    struct pen {
        int fg = -1, bg = -1; // terminal colour numbers; -1 none, -2 the terminal's default
        bool bold = false, reverse = false, blink = false;
        bool operator==(const pen&) const = default;
    };

    pen pen_of(const cell& c) const;
    pen margin_pen() const;
    std::string glyph(uint8_t ch) const;
    void reset_pen();
    void set_pen(const pen& p);
    void move_cursor(int x, int y, const model& m, int origin_x, int origin_y);
    void write_run(const cell& c, int n, int x);
    void clear_all();
    void draw_margins(int origin_x, int origin_y);
    // What the cursor's column is after n cells were written from column x.
    void advance(int x, int n);
    bool is_bottom_right(int x, int y) const;

    terminal_strings s_;
    int cols_ = 0, rows_ = 0;
    bool fresh_ = true;       // nothing known: clear and draw everything
    std::vector<cell> shown_; // the model's cells as the terminal shows them
    int shown_x_ = -1, shown_y_ = -1;
    pen pen_{};
    bool pen_known_ = false;
    int cursor_x_ = 0, cursor_y_ = 0;
    bool cursor_known_ = false;
    std::string out_;
};

} // namespace con
