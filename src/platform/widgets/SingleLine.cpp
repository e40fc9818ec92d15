/*
 * Keeps text on one line: joinLines turns each run of line breaks into one space, drops runs at
 * the start and end, and carries a cursor position through. singleLine uses it without a cursor,
 * and the validator applies it to each edit.
 */
#include "platform/widgets/SingleLine.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace widgets {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// The single-line text and where a cursor at `pos` of the input stands in it.
QString joinLines(const QString &text, int pos, int *newPos)
{
    QString out;
    out.reserve(text.size());
    int mapped = -1;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        if (i == pos)
            mapped = int(out.size());
        if (!isLineBreak(text.at(i))) {
            out += text.at(i++);
            continue;
        }
        int j = i;
        while (j < n && isLineBreak(text.at(j))) {
            if (j == pos)
                mapped = int(out.size());
            ++j;
        }
        // There is no space before the first kept character or after the last one: "\na\r\nb\n"
        // becomes "a b".
        if (!out.isEmpty() && j < n)
            out += QLatin1Char(' ');
        i = j;
    }
    if (newPos)
        *newPos = mapped < 0 ? int(out.size()) : qMin(mapped, int(out.size()));
    return out;
}

} // namespace

QString singleLine(const QString &text)
{
    return joinLines(text, -1, nullptr);
}

QValidator::State SingleLineValidator::validate(QString &input, int &pos) const
{
    if (std::any_of(input.cbegin(), input.cend(), isLineBreak))
        input = joinLines(input, pos, &pos);
    // Line breaks are replaced in place rather than rejected, so pasted multi-line text arrives as
    // one line.
    return Acceptable;
}

void makeSingleLine(QLineEdit *edit, int maxLength)
{
    if (!edit)
        return;
    // A validator that is already set is kept, and no break filtering is added; a maxLength of
    // zero or less keeps the current limit.
    if (!edit->validator())
        edit->setValidator(new SingleLineValidator(edit));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
}

void makeSingleLine(QComboBox *combo, int maxLength)
{
    if (combo && combo->isEditable())
        makeSingleLine(combo->lineEdit(), maxLength);
}

} // namespace widgets
