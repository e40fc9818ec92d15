#pragma once
// The button row at the foot of the assignment windows: " Ausführen" with its hint, then
// "&Schließen", the default, which closes the window with OK. " Ausführen" does not take Enter,
// so Enter in a field never starts an assignment.

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

struct AssignmentButtons {
    QPushButton *ausfuehren = nullptr; // "btnAusfuehren"
    QPushButton *schliessen = nullptr; // "btnSchliessen"
};

AssignmentButtons addAssignmentButtons(QDialog *dialog, QBoxLayout *layout, const QString &hint);
