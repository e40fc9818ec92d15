#pragma once
// The wait box: a borderless, always-on-top window with "Bitte warten!" and a text, shown while
// a long operation runs on the user-interface thread. It paints itself at once, because no
// event loop runs while it is up.

#include <QWidget>

class QLabel;

class TfrmVLWaitInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmVLWaitInfo(QWidget *parent = nullptr);

    void setText(const QString &s);
    QString text() const;
    // Shows the window centred on the main window and paints it before returning.
    void showNow();
    // Paints the window now.
    void paintNow();

    QLabel *lbCaption;
    QLabel *lbText;
};
