// The restructure status window OBJ_RESTRUCTURESTATUS: the work model's restructure progress
// shown in its five items.
#pragma once

namespace qx {

// The window hook of restructure_progress: start (all items, the window opened), step (the
// changed items), done (the percentage), close; the items come from restructure_state().
void restructure_window(int kind, long value, const char* title);

}  // namespace qx
