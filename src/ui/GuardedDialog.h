#pragma once
// A window that may refuse to close: OK, cancel, the close box and Escape all end in done(),
// which asks closeQuery() first. While the window is closing (closeQuery said yes) it is not
// asked again.

#include <QDialog>

class GuardedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    void done(int result) override;

protected:
    // False keeps the window open.
    virtual bool closeQuery() = 0;

private:
    bool mClosing = false;
};
