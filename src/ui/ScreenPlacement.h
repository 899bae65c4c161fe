#pragma once

class QWidget;

// Centres a top-level window on the primary screen's available area, first making it small
// enough to fit there with its frame (a high scale factor can make the designed size larger
// than the screen).
void PlaceOnScreen(QWidget& window);
