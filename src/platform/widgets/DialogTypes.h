#pragma once
// What a task dialog shows and what it answers. The task dialog itself and the UiServices seam
// above it both speak these types; they sit here, below the seam, so that the dialog needs
// nothing of the seam. They keep the seam's namespace, as every caller names them through it.

#include <QString>
#include <QStringList>

namespace ui {

enum class Icon { None, Information, Warning, Error, Question, Shield };

// Modal results, numbered as the program's callers expect them.
enum Result : int {
    ResultNone = 0,
    ResultOk = 1,
    ResultCancel = 2,
    ResultAbort = 3,
    ResultRetry = 4,
    ResultIgnore = 5,
    ResultYes = 6,
    ResultNo = 7,
    ResultClose = 8,
    ResultCustom1 = 100, // first custom button
    ResultCustom2 = 101, // second custom button
};

// Common buttons of a task dialog (combinable).
enum Button : int {
    ButtonOk = 0x01,
    ButtonYes = 0x02,
    ButtonNo = 0x04,
    ButtonCancel = 0x08,
    ButtonRetry = 0x10,
    ButtonClose = 0x20,
};

struct TaskDialogSpec {
    QString title;       // window caption
    QString instruction; // the large first line
    QString content;     // HTML-like text: <b>, <i>, <br>, <a href=...>
    Icon icon = Icon::None;
    int commonButtons = ButtonOk; // Button flags; 0 with custom buttons
    QStringList customButtons;    // results 100, 101, ... in this order
    bool commandLinks = true;     // custom buttons shown as command links
    // Result of the default button; -1 = the second custom button when there are two or more
    // (the cancelling one), else the first custom button, else the first common button.
    int defaultResult = -1;
    QString footer;
};

} // namespace ui
