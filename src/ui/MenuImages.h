#pragma once
// The small images of the main window's menu image list. Other windows draw the absent mark
// from the same list, so the indices are fixed.

#include "platform/widgets/ImageList.h"

namespace menuimages {
constexpr int Relay = 6;   // relay team
constexpr int Print = 7;   // print mark
constexpr int Absent = 19; // absent
constexpr int Sort = 24;   // sort order (status bar)

// Fills the list with the program's own drawn images.
void fill(widgets::ImageList &list);
} // namespace menuimages
