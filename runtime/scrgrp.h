// Command group 5, the plain screen and keyboard (320 to 332): prompted line input, writing
// at the cursor, clearing, cursor placement, key reads with and without waiting, the screen
// attributes, a terminal entry or the settings file loaded again, and the text window of a
// nested program put back in its place.
#pragma once

namespace qx {

// Runs the current instruction of group 5; other words of the group do nothing.
void exec_screen_command();

}  // namespace qx
