// Applying a predefined scheme, and recognising one in the record read from
// the host; in the editor both mark the scheme's checkbox.
#pragma once

// Assigns a scheme (scheme_id) and, in the editor, redraws the screen with its box checked.
void apply_scheme(int scheme);
void default1();
void default2();
void spring();
void summer();
void fall();
void winter();
void get_def_colors();
