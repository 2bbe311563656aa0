// The preview: mock-ups of the host's screens in the colours being edited.
#pragma once

extern int menuline;

void preview();
void get_highlight();
void menubox();
void menu_uparrow();
void menu_downarrow();

// Scene drawers, in the full-screen window with absolute positions.
void panels();
void menubar();
void pulldown();
void dialogs();
void alert();
void helps();
void usermenu();
void qmd();

void reset_preview_state();
