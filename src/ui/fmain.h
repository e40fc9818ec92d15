#pragma once
// The program's main window. Its creation does the window's share of the start-up (placement,
// program password) and its close runs the shutdown sequence.

#include <QMainWindow>

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // False when the creation ended early (wrong program password): the program must end.
    bool Created() const { return m_created; }
    // The settings key of the window placements.
    static QString PlacementKey();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Creation steps in their fixed order; false ends the program.
    bool FormCreate();
    // The shutdown sequence; false keeps the window open.
    bool FormCloseQuery();

    bool m_created = false;
};

extern TfrmMain *frmMain;
