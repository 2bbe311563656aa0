// The built program hands the terminal only the cells that changed since the
// last frame: after a resize, which clears the terminal, the whole screen must
// be drawn again, and keys after it must still show.
#include "support/e2e_fixture.h"

#include <string>
#include <vector>

namespace {

using terminal_redraw = end_to_end;
using screen_cells = std::vector<std::vector<seen_cell>>;

// The top left 80 x 25 of what the pane shows.
screen_cells dos_screen(const screen_cells& rows) {
    screen_cells out;
    for (size_t y = 0; y < 25; ++y) {
        std::vector<seen_cell> row = y < rows.size() ? rows[y] : std::vector<seen_cell>{};
        row.resize(80);
        out.push_back(row);
    }
    return out;
}

TEST_F(terminal_redraw, AResizeDrawsTheWholeScreenAgain) {
    start_editor();
    const screen_cells editor = dos_screen(run->term.cells());
    for (const auto& size : std::vector<std::pair<int, int>>{{100, 30}, {80, 25}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        run->term.tmux(
            {"resize-window", "-x", std::to_string(size.first), "-y", std::to_string(size.second)});
        EXPECT_TRUE(eventually([&] {
            return run->term.display("#{window_width}") == std::to_string(size.first) &&
                   dos_screen(run->term.cells()) == editor;
        })) << run->term.text();
    }
    // A key after it draws what it changes, and the rest stays.
    run->term.send_keys({"PPage"});
    const int panels_row = 7, panels_normal = 34;
    EXPECT_TRUE(eventually([&] {
        auto rows = dos_screen(run->term.cells());
        return rows[panels_row - 1][panels_normal - 1].fg == xterm_of(12);
    })) << run->term.text();
    screen_cells now = dos_screen(run->term.cells());
    int differ = 0;
    for (size_t y = 0; y < 25; ++y)
        for (size_t x = 0; x < 80; ++x)
            differ += now[y][x] == editor[y][x] ? 0 : 1;
    EXPECT_GT(differ, 0);
    EXPECT_LE(differ, 20); // the Panels row's swatches and the sample text
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

} // namespace
