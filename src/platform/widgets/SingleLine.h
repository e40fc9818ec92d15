#pragma once
// Keeps a text box to one line: a pasted line break never reaches the stored value, and the box
// takes no more characters than the column behind it can hold, so nothing is cut off unseen.

#include <QString>
#include <QValidator>

class QComboBox;
class QLineEdit;

namespace widgets {

// Line breaks at either end are dropped; a run of them inside the text becomes one blank.
QString singleLine(const QString &text);

class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// Installs the line-break rule and, when maxLength is above 0, the length limit.
void makeSingleLine(QLineEdit *edit, int maxLength);
// The same for the text box of an editable combo box.
void makeSingleLine(QComboBox *combo, int maxLength);

} // namespace widgets
