#pragma once
// Masked entry of results in the program's own mask notation, for example "!99,99;1;_":
// the mask, then whether literals belong to the text ("1") and the character shown for an
// unfilled position ("_"). In the mask "9" is an optional digit, "0" a required digit, "#" a
// digit, "\" quotes the next character, a leading "!" asks for leading blanks; every other
// character is a literal separator such as ":" or ",".
//
// The editor works on fixed positions: a typed digit overwrites the position under the
// cursor, Backspace and Delete blank a position, and a typed separator closes the current
// group by moving its digits to the right (so "9" then "," then "8" reads " 9,8 "). Unfilled
// positions come back as blanks, never squeezed out: "12,_4" stays "12, 4", which the time
// parser reads as 12,04 and not as 12,4.
//
// The separator closes the group the last digit went into, also when the cursor has already
// moved on past it ("1:" in "9:99:99" closes the hours, not the minutes). Digits typed on
// without a separator fill the groups in front of it from the right: "435," in "99:99,99"
// gives 4:35 and "49," in "9:99,99" gives 0:49, because nobody types a time's minutes without
// their ":". A "." stands for the separator after the group being typed: ":" after minutes, ","
// after seconds or metres.
//
// Ending the entry (Return, Enter, Down, the focus leaving, or finishEntry() where a grid takes
// the key first) closes the group being typed as its separator would: "9" in "99,9" reads 9,0
// and not 90,0, for the digits typed into a group are its last digits.

#include <QLineEdit>
#include <QValidator>
#include <QVector>

namespace widgets {

class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString &notation);

    bool isEmpty() const { return m_pos.isEmpty(); }
    QString notation() const { return m_notation; }
    int length() const { return int(m_pos.size()); }
    bool isSlot(int pos) const;
    bool isRequired(int pos) const;
    QChar literalAt(int pos) const;
    bool leadingBlanks() const { return m_leadingBlanks; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blankChar() const { return m_blank; }

    // The edit text with every position unfilled.
    QString blankText() const;
    // Fits a text into the positions and returns the edit text (blank character for unfilled
    // positions). Accepts an edit text, a value with blanks, or a plain result text such as
    // "12,3" or "1:05,40": whole-number groups are placed from the right, fractions from the
    // left, and groups are matched from the decimal separator outwards.
    QString format(const QString &text) const;
    // The text the program reads: unfilled positions as blanks, literals when saved.
    QString value(const QString &editText) const;
    // True when editText has one character per position, digits or blanks in the digit
    // positions and the literals in place.
    bool isWellFormed(const QString &editText) const;
    // True when something was typed and every position from the first digit to the last
    // position is filled (leading blanks of a right-aligned number count as filled).
    bool isComplete(const QString &editText) const;
    // True when no digit position holds a digit.
    bool isBlank(const QString &editText) const;

    int nextSlot(int pos) const;     // first digit position >= pos, or -1
    int previousSlot(int pos) const; // last digit position < pos, or -1

private:
    struct Position {
        bool slot = false;
        bool required = false;
        QChar literal;
    };
    QString m_notation;
    QVector<Position> m_pos;
    bool m_leadingBlanks = false;
    bool m_saveLiterals = true;
    QChar m_blank = QLatin1Char('_');
};

// Accepts only texts that have the shape of the mask; the editor does the positional typing.
class MaskValidator : public QValidator {
    Q_OBJECT
public:
    explicit MaskValidator(QObject *parent = nullptr) : QValidator(parent) {}
    void setMask(const EditMask &mask) { m_mask = mask; }
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    EditMask m_mask;
};

class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);

    // Sets the mask in the program's notation; an empty notation gives a plain line edit.
    void setEditMask(const QString &notation);
    QString editMaskNotation() const { return m_mask.notation(); }
    const EditMask &editMask() const { return m_mask; }

    // The entered text with unfilled positions as blanks (the plain text without a mask).
    QString value() const;
    // Shows a text fitted into the mask; clears the modified flag.
    void setValue(const QString &text);
    bool isComplete() const;
    // Ends the entry: the group the digits were just typed into is closed as its separator
    // would close it. Nothing happens when no digit was the last thing typed.
    void finishEntry();

Q_SIGNALS:
    // Typing has just filled the last open position of the mask.
    void maskFilled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void replaceAt(int pos, QChar c);
    void blankRange(int from, int to);
    void typeDigit(QChar digit);
    // A separator typed; with anySeparator the one after the group being typed, whatever it is.
    void typeSeparator(QChar sep, bool anySeparator);
    void afterUserEdit(bool wasComplete);
    // True while the last keys were digits and the cursor stands where the last one left it.
    bool typingRun() const;
    // The literal right after the group holding the digit position (-1: none follows).
    int literalAfterGroup(int slot) const;
    void closeGroup(int literal);
    bool fillGroupsFromRight(int start, int literal);

    EditMask m_mask;
    // The digits typed one after the other without another key between them: where the first
    // went, how many, and where the cursor stood after the last (-1: no such run).
    int m_runStart = -1;
    int m_runDigits = 0;
    int m_runEnd = -1;
    MaskValidator *m_validator = nullptr;
};

} // namespace widgets
