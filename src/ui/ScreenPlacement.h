#pragma once

class QWidget;

// Centres a top-level window on the primary screen's available area, first making it small
// enough to fit there with its frame (a high scale factor can make the designed size larger
// than the screen).
void PlaceOnScreen(QWidget& window);

// Places a window a step down and right from previous (a title bar's height), fitted to the
// screen first; where that would reach past the screen's available area it starts again at
// the area's top left corner. Without a previous window it is centred as above.
void PlaceAfter(QWidget& window, const QWidget* previous);
