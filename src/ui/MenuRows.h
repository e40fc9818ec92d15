#pragma once
// The import and export menus: group boxes of rows, each a label and a button that starts one
// import or export.

#include <QString>

class QGroupBox;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace menurows {

QGroupBox *group(QVBoxLayout *layout, const QString &heading, QWidget *parent);
// A row of the group: the label (with an optional note below it) and its button.
QPushButton *row(QGroupBox *group, const QString &label, const QString &buttonText,
                 const QString &buttonName, const QString &note = QString());
// The menu's title, its caption (the program name) and the "Schließen" button that accepts it.
void frame(QWidget *dialog, QVBoxLayout *layout, const QString &title);
QPushButton *closeButton(QWidget *dialog, QVBoxLayout *layout);

} // namespace menurows
