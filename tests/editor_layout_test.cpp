// The editor's layout table against the screen the editor draws from it, its
// hit test by screen cell, and the facts the rest of the program takes from
// it: the region column's order, the fields' place in the address table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/app.h"
#include "colour/colour.h"
#include "colour/scheme_names.h"
#include "colour/schemes.h"
#include "console/console.h"
#include "console/vga.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "support/program.h"

namespace {

class editor_layout : public program_test {
  protected:
    void open(int version_class) {
        sample_host host;
        host.version = version_class;
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        ASSERT_TRUE(start_editor());
    }
};

int fore_at(int x, int y) {
    return con::at(x, y).attr & 0x0F;
}

// Every control stands where the table says: a checkbox's "[" after its
// leading blank, each hot letter in light red; Color2 only on a version-4 host.
TEST_F(editor_layout, ControlsAreDrawnWhereTheTableSaysOnBothVersions) {
    for (int version_class : {3, 4}) {
        SCOPED_TRACE(version_class);
        reset_run();
        catch_program_end();
        open(version_class);
        for (const control& c : controls) {
            SCOPED_TRACE(std::string(c.before) + c.hot + c.after);
            const int x = control_column(c), y = control_screen_row(c);
            const bool button = c.kind == control_kind::button;
            const int hot = x + (button ? 1 : 5) + static_cast<int>(std::strlen(c.before));
            if (c.four_only && version_class != 4) {
                EXPECT_EQ(con::at(hot, y).ch, ' ');
                EXPECT_EQ(layout_at(hot, y, version_class).kind, layout_hit::nothing);
                continue;
            }
            if (!button) {
                EXPECT_EQ(con::at(x + 1, y).ch, '[');
            }
            EXPECT_EQ(con::at(hot, y).ch, static_cast<uint8_t>(c.hot[0]));
            EXPECT_EQ(fore_at(hot, y), button ? vga::red : vga::light_red);
        }
    }
}

// Each cell of a control's span finds that control; the cells either side
// find another control or nothing.
TEST_F(editor_layout, HitTestFindsEachControlOnItsWholeSpan) {
    open(4);
    for (int id = 0; id < ctl::count; ++id) {
        const control& c = controls[id];
        const int x = control_column(c), y = control_screen_row(c), width = control_width(c);
        for (int i = 0; i < width; ++i) {
            layout_hit hit = layout_at(x + i, y, 4);
            EXPECT_EQ(hit.kind, layout_hit::lower_control) << id << " +" << i;
            EXPECT_EQ(hit.control, id) << id << " +" << i;
        }
        for (int outside : {x - 1, x + width})
            EXPECT_NE(layout_at(outside, y, 4).control, id) << id << " at " << outside;
    }
    EXPECT_EQ(layout_at(5, 24, 4).kind, layout_hit::nothing) << "the hint line";
    EXPECT_EQ(layout_at(1, 1, 4).kind, layout_hit::nothing) << "the frame";
}

// Each swatch's cells find its field, and that field's item is the one whose
// colours the swatch shows and whose address change_color steps.
TEST_F(editor_layout, HitTestFindsTheFieldOfEverySwatch) {
    open(4);
    int found = 0;
    for (int row = 1; row <= grid_rows; ++row) {
        const field* fields = nullptr;
        const int count = fields_on_row(row, &fields);
        for (int k = 0; k < count; ++k) {
            const field& f = fields[k];
            const int y = grid_rect.top - 1 + f.row;
            const int first = grid_rect.left + f.left; // the cell after the left marker
            const int length = static_cast<int>(std::strlen(f.item->swatch));
            for (int x = first; x < first + length; ++x) {
                layout_hit hit = layout_at(x, y, 4);
                ASSERT_EQ(hit.kind, layout_hit::colour_field) << x << "," << y;
                EXPECT_EQ(hit.colour, &f);
            }
            const uint8_t attr =
                static_cast<uint8_t>(cols().*f.item->back * 16 + cols().*f.item->fore);
            EXPECT_EQ(con::at(first, y).attr, attr) << f.item->swatch;
            EXPECT_EQ(&item_of_field(field_index(f.row, f.left)), f.item);
            ++found;
        }
    }
    EXPECT_EQ(found, item_count);
    EXPECT_EQ(layout_at(grid_rect.left + 1, grid_rect.top - 1 + 9, 4).kind, layout_hit::nothing)
        << "the empty row";
}

// The region column from top to bottom, and the region each box switches to.
TEST(editor_layout_table, RegionBoxesMapToTheirRegions) {
    const struct {
        int place;
        region target;
        const char* box_name;
    } cases[] = {{1, region::bw, "B&W?   "},
                 {2, region::laptop, "Laptop?"},
                 {3, region::color1, "Color1?"},
                 {4, region::color2, "Color2?"}};
    for (const auto& c : cases) {
        const control* box = region_box(c.place);
        ASSERT_NE(box, nullptr) << c.place;
        EXPECT_EQ(box->target, c.target) << c.place;
        EXPECT_EQ(box->y, c.place) << "top to bottom";
        EXPECT_STREQ(facts_of(c.target).box_name, c.box_name);
    }
    EXPECT_EQ(region_box(0), nullptr);
    EXPECT_STREQ(facts_of(region::bw).key_name, " B&W ? ");
    EXPECT_FALSE(region_of_number(0)) << "regions are 1 to 4";
    EXPECT_FALSE(region_of_number(5));
}

// The names the written lines give regions and schemes are the labels of
// their checkboxes, which say the same on screen.
TEST(editor_layout_table, RegionAndSchemeNamesAreTheirCheckboxLabels) {
    auto label = [](const control& c) {
        std::string text = std::string(c.before) + c.hot + c.after;
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    for (int scheme = 0; scheme < scheme_count; ++scheme)
        EXPECT_EQ(label(scheme_box(scheme)), scheme_title(scheme)) << scheme;
    for (int place = 1; place <= 4; ++place) {
        const control* box = region_box(place);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(label(*box), facts_of(box->target).name) << place;
    }
}

// A field's place in the editor box gives its slot in the address table:
// four per row on rows 1-8, then the Function Key Bar and the Menu Bar.
TEST(editor_layout_table, FieldOrderIsTheAddressTableOrder) {
    for (const colour_item& item : colour_items) {
        const int row = item.editor_row, k = item.row_position;
        const int expected = row <= 8 ? 4 * (row - 1) + k : 32 + 2 * (row - 10) + k;
        EXPECT_EQ(item.field_index, expected) << item.back_name;
    }
}

} // namespace
