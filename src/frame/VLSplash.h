#pragma once
// The start-up window: borderless, on top, centred, with the program's title and icon, the
// maker and "Programm wird gestartet....". It paints itself at once, since the event loop
// does not run yet while the program starts. It stays on top of every other window, so it goes
// as soon as the start has something to say or ask: the first message, question or prompt while
// it is up hides it.

#include <QWidget>

#include <memory>

class QLabel;

namespace ui {
class UiServices;
}

class TVLSplashFRM : public QWidget {
    Q_OBJECT
public:
    explicit TVLSplashFRM(QWidget *parent = nullptr);
    ~TVLSplashFRM() override;
    // Shows the window and paints it before returning; from now on until the window goes, the
    // first message of the program hides it.
    void showNow();

    QLabel *lbTitle;
    QLabel *Image1;
    QLabel *lbMaker;
    QLabel *lbInfo;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The services in force while the splash is up, passing every call on to those it found.
    std::unique_ptr<ui::UiServices> m_givesWay;
};
