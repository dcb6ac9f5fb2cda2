#pragma once

class QWidget;

namespace maktab::ui {

// Shows `w` maximised. Where no window manager maximises it, the window takes
// the screen's free area itself, so it fits either way.
void showMaximised(QWidget *w);

// Shrinks `w` (a window about to be shown) to the free area of its screen when
// it is larger, and moves it inside that area.
void fitToScreen(QWidget *w);

} // namespace maktab::ui
