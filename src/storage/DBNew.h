#pragma once
// The dialog that asks for name, year and date of a new competition database. The caller fills
// the three controls before execute() and reads them afterwards.

#include <QDialog>

class QComboBox;
class QLineEdit;

class TfrmDBNew : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDBNew(QWidget *owner = nullptr);

    // Focuses the name and shows the dialog modally; true when the user pressed OK.
    bool execute();

    QLineEdit *edName = nullptr;          // at most 40 characters
    QComboBox *cbJahr = nullptr;          // "2008" .. "2024", no free text
    QLineEdit *eWettkampfdatum = nullptr; // date as text
};
