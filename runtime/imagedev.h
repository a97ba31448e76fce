// The IMAGE channel device: the pages of the running program read as text through a channel.
#pragma once

namespace qx {

// Registers the IMAGE device: open "n" gives the text of page n (1..the page count) with its
// windows' current contents, another number is error 4151 and binds the channel to NUL;
// reading past the text sets the status; writing is error 29; a seek outside the text is
// error 27.
void register_image_device();

}  // namespace qx
