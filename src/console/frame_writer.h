// The bytes that bring the terminal from what it shows to the screen model:
// only the cells that look different, each pen change as the parts of the
// pen that changed (in one sequence where the terminal takes one), the
// cheapest move between them, and a run of one character by the terminal's
// repeat where it has one. The changed cells are written a stretch at a
// time, the cheapest to reach next first. It remembers what the terminal
// shows, so nothing is reset at the end of a frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cursor_moves.h"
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
    // Changed cells of one row that one pen can write, written in one go.
    struct stretch {
        int x, y, n; // model column and row, 0-based, and length
        uint8_t attr;
        bool done = false;
    };

    pen pen_of(uint8_t attr) const;
    pen margin_pen() const;
    std::string glyph(uint8_t ch) const;
    bool looks_same(const cell& shown, const cell& wanted) const;

    void reset_pen();
    std::string pen_change(const pen& p) const; // from the pen in use
    void set_pen(const pen& p);
    std::string written_again(int from, int to, int y) const;
    std::string along_row(int from, int to, int y) const;
    std::string way_from(int from_x, int from_y, int x, int y, std::string best) const;
    std::string way_to(int x, int y, bool glyph_follows) const;
    void move_cursor(int x, int y, bool glyph_follows);
    std::string run_of(const std::string& one, int n) const;
    void write_cells(const cell* cells, int n, int x);
    void clear_all();
    void draw_margins();
    std::vector<stretch> changed_stretches(bool everything) const;
    size_t cost_of(const stretch& s) const;
    stretch& next_to_write(std::vector<stretch>& todo, size_t& next, size_t& in_pen) const;
    void write_stretch(stretch& s);
    bool is_bottom_right(int x, int y) const;

    terminal_strings s_;
    std::array<pen, 256> pens_;                                    // of each attribute
    std::vector<std::string> foreground_codes_, background_codes_; // by terminal colour
    cursor_moves moves_;
    int cols_ = 0, rows_ = 0;
    bool fresh_ = true;            // nothing known: clear and draw everything
    const model* model_ = nullptr; // during a frame
    std::vector<cell> shown_;      // the model's cells as the terminal shows them
    int origin_x_ = -1, origin_y_ = -1;
    pen pen_{};
    bool pen_known_ = false;
    int cursor_x_ = 0, cursor_y_ = 0; // terminal cells
    bool cursor_known_ = false;
    bool wrap_pending_ = false; // past the last column, the next glyph wraps
    std::string out_;
};

} // namespace con
