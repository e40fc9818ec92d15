#pragma once
// The start-up window: borderless, on top, centred, with the program's title and icon, the
// maker and "Programm wird gestartet....". It paints itself at once, since the event loop
// does not run yet while the program starts.

#include <QWidget>

class QLabel;

class TVLSplashFRM : public QWidget {
    Q_OBJECT
public:
    explicit TVLSplashFRM(QWidget *parent = nullptr);
    // Shows the window and paints it before returning.
    void showNow();

    QLabel *lbTitle;
    QLabel *Image1;
    QLabel *lbMaker;
    QLabel *lbInfo;

protected:
    void showEvent(QShowEvent *event) override;
};
