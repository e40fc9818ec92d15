#pragma once
// Long operations run on the user-interface thread without returning to the event loop; they
// poll here whether the user pressed Escape. A poll lets pending window events through (so
// windows repaint) but swallows every key and mouse input on the way, recording only Escape,
// and the mouse on the operation's own cancel button, where it has one.

class QWidget;

namespace ui {

// The button that cancels the operation under way: mouse input on it passes while polling.
// Null when the operation has none (also when it ends).
void setCancelButton(QWidget *button);

// True when Escape was pressed since the last poll.
bool escapePressed();
// Forgets an Escape that came before the operation started.
void resetEscape();

} // namespace ui
