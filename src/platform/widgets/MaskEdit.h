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
//
// An entry of digits alone that are more than the whole-number places hold is read as a till
// reads it when it ends: the last digits are the decimal places, the rest fill the whole-number
// groups from the right ("925" in "99,99" is 9,25; "43550" in "99:99,99" is 4:35,50). Digits
// that fit the whole-number places stay whole units ("12" is 12,00; "435" is 4:35). A result
// that can never fill the first places of the mask (a relay that never takes ten minutes) may
// have fewer whole-number places than the mask (setWholePlaces).
//
// A zero typed before the first significant digit takes none of the places: "012,1" in "99,9"
// is 12,1 and does not fill the box at "01,2".
//
// A separator typed after digits that ran on past it ("63," in "9,99") keeps the last of them in
// front of it, as many as fit ("3,"), and drops the first (leadingDigitsDropped). A key that has
// no place left (a digit when the box is full, a separator the mask has no room for) is refused
// (keyRefused); only one digit typed right after the digit that filled the last place is taken
// for a further decimal and dropped without a word, as the time entry drops further decimals.

#include <QLineEdit>
#include <QMetaType>
#include <QValidator>
#include <QVector>

namespace widgets {

// How an entry is being typed: the digits typed one after the other without another key between
// them (where the first went, how many, and where the cursor stood after the last; -1: no such
// run), and the keys of the entry (only those that took effect) since it began.
struct MaskTyping {
    int runStart = -1;
    int runDigits = 0;
    int runEnd = -1;
    QString keys;
    bool fresh = false;  // the keys began on an empty field: they are the whole entry
    bool filled = false; // the last key was the digit that filled the last place

    // The keys when they are digits alone typed on an empty field, without the zeros in front of
    // the first significant one (one digit kept); empty otherwise.
    QString tillDigits() const;
};

// What has been typed into a masked editor: its text and cursor, and how it was typed.
struct MaskEntry : MaskTyping {
    QString text;
    int cursor = 0;
};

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

    // Digit positions in front of the decimal comma, and after it.
    int wholePlaces() const;
    int fractionPlaces() const;
    // The edit text of digits laid as a till reads them: the last ones are the decimal places,
    // the rest fill the whole-number positions from the right. Empty when the mask has no
    // decimal places or the digits do not fit.
    QString tillText(const QString &digits) const;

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
    // Ends the entry: digits alone beyond the whole-number places are read as a till reads them,
    // otherwise the group the digits were just typed into is closed as its separator would
    // close it. Nothing happens when no digit was the last thing typed.
    void finishEntry();

    // The whole-number places a result can fill (at most the mask's; 0: all of the mask's).
    void setWholePlaces(int places);
    int wholePlaces() const;

    // What has been typed, to be taken up again later exactly where it was left.
    MaskEntry entry() const;
    void restoreEntry(const MaskEntry &entry);

Q_SIGNALS:
    // Typing has just filled the last open position of the mask.
    void maskFilled();
    // A typed key found no place in the mask and was not taken.
    void keyRefused(QChar key);
    // A separator kept only the last of the digits typed in front of it; count were dropped.
    void leadingDigitsDropped(int count);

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
    // A separator typed after digits that ran on past it: the last of them in front of it.
    bool keepDigitsBefore(QChar sep, bool anySeparator);
    bool readAsTill();
    // A key typed over a selection blanks it; a field left empty begins the entry anew.
    void beginEntryOverSelection();
    // After keys that clear positions or move the cursor: an empty field begins a new entry, any
    // other holds keys that are no longer the entry's own.
    void afterClearing();
    void setEditText(const QString &editText);

    EditMask m_mask;
    int m_wholePlaces = 0;
    MaskTyping m_typing;
    MaskValidator *m_validator = nullptr;
};

} // namespace widgets

Q_DECLARE_METATYPE(widgets::MaskEntry)
