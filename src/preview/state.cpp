// The preview's globals and their initial values.
#include "preview/preview.h"

int menuline = 0;

void reset_preview_state() {
    menuline = 0;
}
