/*
 * Builds the file names of the gallery's pictures and the whole index page as one string. The page
 * holds the pictures and contrast lines of all visions at once, and its style rules show the set
 * whose radio button is checked. Those rules, the buttons and the class names are made from the
 * same vision_word() text, so they match only while each is spelt the same way. An entry's stem,
 * name, description and file name go through xml_escaped() before they enter the markup.
 */
#include "pictures/gallery_page.h"

#include "colour/contrast.h"
#include "pictures/text_pictures.h"

namespace {

// The style element is left open here, because gallery_page() adds one group of rules for each
// vision and closes it afterwards.
const char* const page_head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>DOVARIZ: a gallery of colour schemes</title>
<style>
body { font-family: sans-serif; background: #202020; color: #E8E8E8; margin: 2em; }
a { color: #8CC8FF; }
code { background: #000; color: #FFF; padding: 0 0.3em; }
.switch { position: sticky; top: 0; background: #202020; padding: 0.5em 0; }
body > input { position: absolute; opacity: 0; }
.switch label { display: inline-block; padding: 0.3em 0.8em; margin-right: 0.3em;
  border: 1px solid #888; border-radius: 0.3em; cursor: pointer; }
section { margin: 2em 0; border-top: 1px solid #555; padding-top: 1em; }
img { width: 720px; max-width: 100%; height: auto; image-rendering: pixelated; margin: 0 1em 1em 0; }
.seen { display: none; }
)";

// Capitalises by arithmetic on the first letter, so the word must not be empty and must begin with
// a lower-case ASCII letter: "protanopia" gives "Protanopia".
std::string vision_title(vision v) {
    std::string word = vision_word(v);
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// The bracketed count is added only when it is not zero, so with `below` at 3 the text ends in "
// (3 fields below their mark)".
std::string summary(const readability& r) {
    return "text at least " + contrast_text(r.lowest_text) + ", hot keys and frames at least " +
           contrast_text(r.lowest_mark) +
           (r.below == 0 ? "" : " (" + std::to_string(r.below) + " fields below their mark)");
}

} // namespace

// Normal vision adds no suffix. The name is returned unescaped, so a caller that puts it into
// markup has to escape it, as gallery_page() does.
std::string gallery_picture_name(const std::string& stem, const std::string& screen, vision v) {
    return stem + "-" + screen + (v == vision::normal ? "" : std::string("-") + vision_word(v)) +
           ".png";
}

std::string gallery_page(const std::vector<gallery_entry>& entries,
                         const std::vector<vision>& visions) {
    std::string page = page_head;
    // Checking a vision's button hides the normal pictures and shows its own.
    for (const vision v : visions) {
        const std::string w = vision_word(v);
        // These selectors contain an id, so they outrank the plain ".seen" rule in page_head that
        // hides the simulated pictures.
        page += "#see-" + w + ":checked ~ main .normal { display: none; }\n";
        page += "#see-" + w + ":checked ~ main ." + w + " { display: inline; }\n";
        // Contrast paragraphs match the inline rule above too. Naming the p element makes this
        // selector the more specific one, so they stay blocks.
        page += "#see-" + w + ":checked ~ main p." + w + " { display: block; }\n";
    }
    // One selector list grows here: the normal button first, then a comma and a selector for each
    // vision, and last the shared rule body that highlights the checked button's label.
    page += "#see-normal:checked ~ .switch label[for=see-normal]";
    for (const vision v : visions)
        page += ", #see-" + std::string(vision_word(v)) + ":checked ~ .switch label[for=see-" +
                vision_word(v) + "]";
    page += " { background: #E8E8E8; color: #202020; }\n</style>\n</head>\n<body>\n";
    page += "<h1>A gallery of colour schemes</h1>\n"
            "<p>Each scheme as the host's panels with a dialog and as DOVARIZ's editor. "
            "Try one in a picture with <code>dovariz shot --scheme NAME FILE.png</code>, "
            "write it into VUDIDU.EXE with <code>dovariz import NAME</code>, and take it back "
            "with <code>dovariz undo</code>.</p>\n";
    // The inputs must stand before the switch and main as their siblings, since "~" in the rules
    // reaches only later siblings. The shared name "see" makes them one group, and with normal
    // checked from the start one set of pictures shows at once.
    page += "<input type=\"radio\" name=\"see\" id=\"see-normal\" checked>\n";
    for (const vision v : visions)
        page +=
            "<input type=\"radio\" name=\"see\" id=\"see-" + std::string(vision_word(v)) + "\">\n";
    page += "<div class=\"switch\">Colour vision: <label for=\"see-normal\">Normal</label>";
    for (const vision v : visions)
        page += "<label for=\"see-" + std::string(vision_word(v)) + "\">" + vision_title(v) +
                " (simulated)</label>";
    page += "</div>\n<main>\n";
    for (const gallery_entry& e : entries) {
        page += "<section id=\"" + xml_escaped(e.stem) + "\">\n<h2>" + xml_escaped(e.name) +
                "</h2>\n<p>" + xml_escaped(e.description) + "</p>\n";
        page += "<p class=\"normal\">Contrast: " + summary(e.normal) + ".</p>\n";
        // Stops at the shorter of the two lists: with three visions but two readings, the third
        // vision gets no contrast line.
        for (size_t i = 0; i < visions.size() && i < e.seen.size(); ++i)
            page += "<p class=\"seen " + std::string(vision_word(visions[i])) +
                    "\">Contrast as seen with " + vision_word(visions[i]) + ": " +
                    summary(e.seen[i]) + ".</p>\n";
        page += "<p>";
        for (const std::string& screen : e.screens) {
            const std::string alt = xml_escaped(e.name) + ": the " + screen;
            page += "<img class=\"normal\" src=\"" +
                    xml_escaped(gallery_picture_name(e.stem, screen, vision::normal)) +
                    "\" width=\"720\" height=\"400\" alt=\"" + alt + "\">";
            // Each screen gets one picture for normal vision and one for each simulated one, so
            // two screens under three visions make eight img elements.
            for (const vision v : visions)
                page += "<img class=\"seen " + std::string(vision_word(v)) + "\" src=\"" +
                        xml_escaped(gallery_picture_name(e.stem, screen, v)) +
                        "\" width=\"720\" height=\"400\" alt=\"" + alt + ", as seen with " +
                        vision_word(v) + "\">";
        }
        page += "</p>\n<p>Use it: <code>dovariz shot --scheme " + xml_escaped(e.stem) +
                " editor.png</code> to look, <code>dovariz import " + xml_escaped(e.stem) +
                "</code> to write it, <code>dovariz undo</code> to take it back. "
                "Its file: <a href=\"" +
                xml_escaped(e.file) + "\" download>" + xml_escaped(e.file) +
                "</a>.</p>\n</section>\n";
    }
    return page + "</main>\n</body>\n</html>\n";
}
