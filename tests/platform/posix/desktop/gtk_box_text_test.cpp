// The box's text laid out by Pango as its label lays it out (the label's
// attributes, wrapped at words and else at characters), at every width from
// a few characters to the whole text: where the lines break.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/posix/desktop/gtk_message_box.h"

namespace {

struct Line {
  std::size_t start;
  int width;
};

std::vector<Line> LinesAt(const std::string& text, int width) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_text(layout, text.c_str(), -1);
  PangoAttrList* attributes = desktop::BoxTextAttributes(text);
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(layout, width * PANGO_SCALE);
  std::vector<Line> lines;
  for (GSList* item = pango_layout_get_lines_readonly(layout); item != nullptr; item = item->next) {
    auto* line = static_cast<PangoLayoutLine*>(item->data);
    PangoRectangle logical;
    pango_layout_line_get_pixel_extents(line, nullptr, &logical);
    lines.push_back({static_cast<std::size_t>(line->start_index), logical.width});
  }
  g_object_unref(layout);
  g_object_unref(context);
  return lines;
}

int WidthOf(const std::string& text) {
  std::vector<Line> lines = LinesAt(text, -1);
  return lines.empty() ? 0 : lines.front().width;
}

TEST(GtkBoxTextTest, NoLineBreaksInsideARunOfBackslashesAndEveryOtherLineFits) {
  const std::string texts[] = {
      "\\\\MNT\\\\CDROM\\\\INSTALL\\\\SETUP.EXE",
      "The installer could not be started: \\\\MNT\\\\CDROM\\\\DISK1\\\\SETUP.EXE (3)",
      "Three \\\\\\MNT\\\\\\CDROM and one \\CD\\SETUP.EXE",
      // Past the pieces the text is shaped in (64 bytes).
      "\\missing\\installerfolder\\installerfolder\\installerfolder\\\\installerfolder"
      "\\\\installerfolder\\\\\\\\setup.sh",
  };
  for (const std::string& text : texts) {
    const int whole = WidthOf(text);
    ASSERT_GT(whole, 0) << text;
    // The widest run of backslashes, which cannot be broken.
    const int unbreakable = WidthOf("\\\\\\\\");
    int broken = 0;
    std::vector<std::string> inside;
    std::vector<std::string> wider;
    for (int width = unbreakable; width < whole; ++width) {
      const std::vector<Line> lines = LinesAt(text, width);
      if (lines.size() > 1) ++broken;
      for (const Line& line : lines) {
        const std::string at = std::to_string(width) + " px: " + text.substr(line.start);
        if (line.start > 0 && text[line.start - 1] == '\\' && text[line.start] == '\\') {
          inside.push_back(at);
        }
        if (line.width > width) wider.push_back(at);
      }
    }
    EXPECT_EQ(inside, std::vector<std::string>()) << "lines that begin inside a run of backslashes";
    EXPECT_EQ(wider, std::vector<std::string>()) << "lines wider than the layout";
    // The text is still wrapped everywhere else.
    EXPECT_EQ(broken, whole - unbreakable) << text;
  }
}

}  // namespace
