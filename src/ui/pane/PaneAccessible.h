#pragma once

// What a screen reader sees of a text pane: an editable, multi-line text with its caret and
// selection, read and changed through the pane (so that every change is one undo step).
// Registered once, by the first pane made.
void RegisterPaneAccessibility();
