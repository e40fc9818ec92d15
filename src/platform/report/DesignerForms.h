#pragma once
// Widgets and layout shared by the designer's property panel and its settings dialogs.

class QDialog;
class QDoubleSpinBox;
class QLayout;
class QWidget;

namespace report {

// A spin box for a length in millimetres, in steps of half a millimetre.
QDoubleSpinBox *mmSpin(QWidget *parent, double max = 1000);
// Lays out a settings dialog: its form above OK and "Abbrechen".
void addFormAndButtons(QDialog *dialog, QLayout *form);

} // namespace report
