#pragma once
// The about box: program icon, title, version (" (P)" when portable), maker, copyright and a
// link to the maker's web site.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmVLPInfoFRM : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLPInfoFRM(QWidget *parent = nullptr);
    // Fills the box (title = aTitle, or the program name when empty) and shows it modally.
    void Execute(const QString &aTitle);

    QLabel *ProgramIcon;
    QLabel *lbtitle;
    QLabel *lbVersion;
    QLabel *lbMaker;
    QLabel *lbCopyright;
    QLabel *lbInternet;
    QPushButton *btnOK;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
