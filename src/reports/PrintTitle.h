#pragma once
// The navy bar that heads every print dialog: the form's name in bold white ("pnTitel" holding
// "lbFormular").

class QFrame;
class QLabel;
class QWidget;

struct PrintTitle {
    QFrame *panel = nullptr;
    QLabel *label = nullptr;
};

// Builds the bar as a child of the dialog, in the dialog's font; the caller places it and names
// the form.
PrintTitle buildPrintTitle(QWidget *dialog);
