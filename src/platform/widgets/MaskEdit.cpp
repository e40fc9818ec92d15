/*
 * Turns a mask notation "mask;saveLiterals;blank" into positions, each a digit slot (0 is
 * required, 9 or # optional) or a fixed literal character. EditMask converts stored values and
 * free text into edit text with one character per position, and reads values back from it.
 * MaskValidator lets only edit text of exactly that shape stand. MaskEdit handles the keys itself:
 * digits fill slots from the cursor while a run of typed digits and the keys behind it are
 * recorded in MaskTyping. A separator, Return, Enter, Down or focus loss closes the current group
 * by right-aligning its digits, and a fresh entry of only digits may be read as a till amount.
 * Signals report refused keys, dropped leading digits and a mask that has just been filled.
 */
#include "platform/widgets/MaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

namespace widgets {

namespace {

struct Group {
    // Digits, with any space or blank character stored as the mask's blank.
    QString chars; // digits and blanks
    bool fraction = false;
};

// Splits a free text into digit groups; any character that is neither a digit nor a blank
// closes a group, and a group after a decimal comma counts as a fraction.
QVector<Group> textGroups(const QString &text, QChar blank)
{
    QVector<Group> groups;
    Group current;
    bool inFraction = false;
    bool open = false;
    for (const QChar c : text) {
        // Blanks stay inside the group, so "1 5" is one group of three characters.
        if (c.isDigit() || c == QLatin1Char(' ') || c == blank) {
            current.chars += c.isDigit() ? c : blank;
            open = true;
        } else {
            if (open) {
                current.fraction = inFraction;
                groups.append(current);
            }
            current = Group();
            open = false;
            // Only a comma starts the fraction, and every later group counts as a fraction too;
            // with blank '_', "12:3,45" gives 12 and 3 as whole groups and 45 as a fraction.
            if (c == QLatin1Char(','))
                inFraction = true;
        }
    }
    if (open) {
        current.fraction = inFraction;
        groups.append(current);
    }
    return groups;
}

} // namespace

EditMask::EditMask(const QString &notation) : m_notation(notation)
{
    const QStringList sections = notation.split(QLatin1Char(';'));
    const QString mask = sections.value(0);
    // Any second section other than "0" (after trimming) keeps the literals in stored values.
    if (sections.size() > 1)
        m_saveLiterals = sections.at(1).trimmed() != QLatin1String("0");
    if (sections.size() > 2 && !sections.at(2).isEmpty())
        m_blank = sections.at(2).at(0);
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        Position p;
        // "!", ">" and "<" take no position in the edit text.
        if (c == QLatin1Char('!')) {
            m_leadingBlanks = true;
            continue;
        }
        if (c == QLatin1Char('>') || c == QLatin1Char('<'))
            continue;
        // A backslash makes the next character a literal even if it is 0, 9 or #; a backslash at
        // the very end becomes a literal itself.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            p.literal = mask.at(++i);
        } else if (c == QLatin1Char('0')) {
            p.slot = true;
            p.required = true;
        } else if (c == QLatin1Char('9') || c == QLatin1Char('#')) {
            p.slot = true;
        } else {
            p.literal = c;
        }
        m_pos.append(p);
    }
}

bool EditMask::isSlot(int pos) const
{
    return pos >= 0 && pos < m_pos.size() && m_pos.at(pos).slot;
}

bool EditMask::isRequired(int pos) const
{
    return isSlot(pos) && m_pos.at(pos).required;
}

QChar EditMask::literalAt(int pos) const
{
    return (pos >= 0 && pos < m_pos.size() && !m_pos.at(pos).slot) ? m_pos.at(pos).literal
                                                                   : QChar();
}

// Slots show the blank character and literals themselves; "99:99" with blank '_' gives "__:__".
QString EditMask::blankText() const
{
    QString s;
    s.reserve(m_pos.size());
    for (const Position &p : m_pos)
        s += p.slot ? m_blank : p.literal;
    return s;
}

bool EditMask::isWellFormed(const QString &editText) const
{
    // Same length, a digit, blank or space in each slot, and the exact literal everywhere else.
    if (editText.size() != m_pos.size())
        return false;
    for (int i = 0; i < m_pos.size(); ++i) {
        const QChar c = editText.at(i);
        if (m_pos.at(i).slot) {
            if (!c.isDigit() && c != m_blank && c != QLatin1Char(' '))
                return false;
        } else if (c != m_pos.at(i).literal) {
            return false;
        }
    }
    return true;
}

// Tries three readings in turn. Text already of the mask's shape keeps its digits, with spaces
// turned into blanks. A value stored without literals is read next. Anything else is read as free
// text, group by group.
QString EditMask::format(const QString &text) const
{
    if (isEmpty())
        return text;
    if (isWellFormed(text)) {
        QString s = text;
        s.replace(QLatin1Char(' '), m_blank);
        return s;
    }
    // A value saved without its literals: one character per digit position.
    if (!m_saveLiterals) {
        int slotCount = 0;
        for (const Position &p : m_pos)
            slotCount += p.slot ? 1 : 0;
        // This reading applies only to text with exactly one digit, space or blank per slot; with
        // mask "99:99", "0105" becomes "01:05".
        bool digitsOnly = text.size() == slotCount;
        for (const QChar c : text)
            digitsOnly = digitsOnly && (c.isDigit() || c == QLatin1Char(' ') || c == m_blank);
        if (digitsOnly) {
            QString s = blankText();
            int k = 0;
            for (int i = 0; i < m_pos.size(); ++i) {
                if (!m_pos.at(i).slot)
                    continue;
                const QChar c = text.at(k++);
                s[i] = c.isDigit() ? c : m_blank;
            }
            return s;
        }
    }

    // The mask's own groups: runs of digit positions, a group after a "," is a fraction.
    struct MaskGroup {
        int start = 0;
        int length = 0;
        bool fraction = false;
    };
    QVector<MaskGroup> maskInt, maskFrac;
    {
        bool inFraction = false;
        int i = 0;
        while (i < m_pos.size()) {
            if (!m_pos.at(i).slot) {
                if (m_pos.at(i).literal == QLatin1Char(','))
                    inFraction = true;
                ++i;
                continue;
            }
            MaskGroup g;
            g.start = i;
            while (i < m_pos.size() && m_pos.at(i).slot)
                ++i;
            g.length = i - g.start;
            g.fraction = inFraction;
            (inFraction ? maskFrac : maskInt).append(g);
        }
    }
    QVector<Group> textInt, textFrac;
    for (const Group &g : textGroups(text, m_blank))
        (g.fraction ? textFrac : textInt).append(g);

    QString s = blankText();
    // Whole numbers: matched from the decimal separator to the left, right-aligned, so that
    // "1:05" fills the minutes and seconds of "9:99" and a lone "8" means 8 seconds.
    for (int k = 1; k <= maskInt.size() && k <= textInt.size(); ++k) {
        // Groups are paired from the right: "1:05" into "99:99" puts "05" at positions 3 and 4 and
        // "1" at position 1, giving "_1:05".
        const MaskGroup &m = maskInt.at(maskInt.size() - k);
        QString chars = textInt.at(textInt.size() - k).chars;
        if (chars.size() > m.length)
            chars = chars.right(m.length);
        for (int j = 0; j < chars.size(); ++j)
            s[m.start + m.length - chars.size() + j] = chars.at(j);
    }
    // Fractions: matched from the separator to the right, left-aligned ("3" is three tenths).
    for (int k = 0; k < maskFrac.size() && k < textFrac.size(); ++k) {
        const MaskGroup &m = maskFrac.at(k);
        // Extra fraction digits are cut on the right; "456" in two places gives "45".
        const QString chars = textFrac.at(k).chars.left(m.length);
        for (int j = 0; j < chars.size(); ++j)
            s[m.start + j] = chars.at(j);
    }
    return s;
}

QString EditMask::value(const QString &editText) const
{
    if (isEmpty())
        return editText;
    // Text that is not of the mask's shape is formatted first, so t has one character per
    // position.
    const QString t = isWellFormed(editText) ? editText : format(editText);
    QString v;
    v.reserve(t.size());
    for (int i = 0; i < m_pos.size(); ++i) {
        if (m_pos.at(i).slot)
            v += t.at(i).isDigit() ? t.at(i) : QLatin1Char(' ');
        else if (m_saveLiterals)
            v += m_pos.at(i).literal;
    }
    return v;
}

bool EditMask::isComplete(const QString &editText) const
{
    // A text needs at least one digit, no gap after its first digit and every required slot
    // filled; "_1:05" in "99:99" is complete, "1_:05" is not.
    if (isEmpty() || !isWellFormed(editText))
        return false;
    bool seenDigit = false;
    for (int i = 0; i < m_pos.size(); ++i) {
        if (!m_pos.at(i).slot)
            continue;
        const bool filled = editText.at(i).isDigit();
        if (filled)
            seenDigit = true;
        else if (seenDigit || m_pos.at(i).required)
            return false;
    }
    return seenDigit;
}

bool EditMask::isBlank(const QString &editText) const
{
    // Only positions present in both are checked, so an empty text counts as blank.
    for (int i = 0; i < m_pos.size() && i < editText.size(); ++i)
        if (m_pos.at(i).slot && editText.at(i).isDigit())
            return false;
    return true;
}

int EditMask::nextSlot(int pos) const
{
    // The first slot at or after pos, or -1; a negative pos starts at 0.
    for (int i = qMax(0, pos); i < m_pos.size(); ++i)
        if (m_pos.at(i).slot)
            return i;
    return -1;
}

int EditMask::previousSlot(int pos) const
{
    // The last slot before pos, or -1.
    for (int i = qMin(pos, int(m_pos.size())) - 1; i >= 0; --i)
        if (m_pos.at(i).slot)
            return i;
    return -1;
}

int EditMask::wholePlaces() const
{
    int places = 0;
    for (const Position &p : m_pos) {
        // Slots before the first comma literal count, or all slots when there is none.
        if (!p.slot && p.literal == QLatin1Char(','))
            break;
        places += p.slot ? 1 : 0;
    }
    return places;
}

int EditMask::fractionPlaces() const
{
    int places = 0;
    bool fraction = false;
    for (const Position &p : m_pos) {
        if (!p.slot && p.literal == QLatin1Char(','))
            fraction = true;
        places += (fraction && p.slot) ? 1 : 0;
    }
    return places;
}

QString EditMask::tillText(const QString &digits) const
{
    QVector<int> whole, fraction;
    bool inFraction = false;
    for (int i = 0; i < m_pos.size(); ++i) {
        if (!m_pos.at(i).slot) {
            inFraction = inFraction || m_pos.at(i).literal == QLatin1Char(',');
            continue;
        }
        (inFraction ? fraction : whole).append(i);
    }
    // The digits beyond the fraction places belong to the whole part, never fewer than zero.
    const qsizetype wholeDigits = qMax<qsizetype>(0, digits.size() - fraction.size());
    // No reading is possible without fraction places or with more whole digits than whole slots.
    if (fraction.isEmpty() || wholeDigits > whole.size())
        return QString();
    QString s = blankText();
    // Both parts are filled from the right: "5" in two decimal places is five hundredths.
    qsizetype k = digits.size();
    for (qsizetype j = fraction.size() - 1; j >= 0 && k > 0; --j)
        s[fraction.at(j)] = digits.at(--k);
    for (qsizetype j = whole.size() - 1; j >= 0 && k > 0; --j)
        s[whole.at(j)] = digits.at(--k);
    return s;
}

QValidator::State MaskValidator::validate(QString &input, int &) const
{
    // An empty mask accepts anything; otherwise each edit that changes the length or puts another
    // character in a slot is Invalid and refused by QLineEdit.
    if (m_mask.isEmpty() || m_mask.isWellFormed(input))
        return Acceptable;
    return Invalid;
}

void MaskValidator::fixup(QString &input) const
{
    // Repairs input by reading it as the mask would read any stored or free text.
    input = m_mask.format(input);
}

MaskEdit::MaskEdit(QWidget *parent) : QLineEdit(parent)
{
    m_validator = new MaskValidator(this);
    setValidator(m_validator);
}

void MaskEdit::setEditMask(const QString &notation)
{
    m_mask = EditMask(notation);
    m_typing = {};
    // The validator gets the new mask before the new blank text is shown.
    m_validator->setMask(m_mask);
    setText(m_mask.isEmpty() ? QString() : m_mask.blankText());
    m_typing.fresh = true;
}

QString MaskEdit::value() const
{
    return m_mask.value(text());
}

void MaskEdit::setValue(const QString &text)
{
    m_typing = {};
    setText(m_mask.format(text));
    // Fresh only when the shown value has no digits, so typing into a stored value is not read as
    // a new till entry.
    m_typing.fresh = m_mask.isBlank(this->text());
}

void MaskEdit::setWholePlaces(int places)
{
    m_wholePlaces = qMax(0, places);
}

int MaskEdit::wholePlaces() const
{
    const int places = m_mask.wholePlaces();
    // A positive setting caps the mask's own whole places; with 4 in the mask, setWholePlaces(2)
    // gives 2, and 0 gives 4.
    return m_wholePlaces > 0 ? qMin(m_wholePlaces, places) : places;
}

MaskEntry MaskEdit::entry() const
{
    MaskEntry e;
    // The snapshot carries the typing state along with text and cursor, so restoreEntry resumes
    // the entry exactly.
    static_cast<MaskTyping &>(e) = m_typing;
    e.text = text();
    e.cursor = cursorPosition();
    return e;
}

void MaskEdit::restoreEntry(const MaskEntry &e)
{
    setText(m_mask.isWellFormed(e.text) ? e.text : m_mask.format(e.text));
    // What was typed is an entry of the user's, not a value shown.
    setModified(true);
    setCursorPosition(e.cursor);
    m_typing = e;
}

void MaskEdit::setEditText(const QString &editText)
{
    // An unchanged text is left alone; any other is replaced through selectAll and insert, which
    // goes through the validator.
    if (editText == text())
        return;
    selectAll();
    insert(editText);
}

void MaskEdit::beginEntryOverSelection()
{
    if (!hasSelectedText())
        return;
    const int s = selectionStart();
    // The selection's slots are blanked and its literals kept before the key is placed.
    blankRange(s, s + int(selectedText().size()));
    afterClearing();
}

void MaskEdit::afterClearing()
{
    // A field emptied begins a new entry; one partly changed holds keys no longer its own.
    if (m_mask.isBlank(text())) {
        m_typing.keys.clear();
        m_typing.fresh = true;
    } else {
        m_typing.fresh = false;
    }
}

bool MaskEdit::isComplete() const
{
    return m_mask.isComplete(text());
}

void MaskEdit::replaceAt(int pos, QChar c)
{
    setSelection(pos, 1);
    // Selecting one character and inserting its replacement keeps the length, which the validator
    // requires.
    insert(QString(c));
}

void MaskEdit::blankRange(int from, int to)
{
    from = qMax(0, from);
    to = qMin(to, m_mask.length());
    if (to <= from)
        return;
    // Only slots are blanked; literals inside the range are written back unchanged.
    QString part = text().mid(from, to - from);
    for (int i = from; i < to; ++i)
        if (m_mask.isSlot(i))
            part[i - from] = m_mask.blankChar();
    setSelection(from, to - from);
    insert(part);
    setCursorPosition(from);
}

void MaskEdit::typeDigit(QChar digit)
{
    // Read before the selection is cleared, since clearing it changes what typingRun sees.
    const bool continuesRun = !hasSelectedText() && typingRun();
    beginEntryOverSelection();
    // Digits typed somewhere else than where the last ones ended do not read on from them.
    if (!continuesRun && !m_typing.keys.isEmpty() && m_typing.keys.back().isDigit())
        m_typing.fresh = false;
    // The previous digit filled the last slot; a further digit is then dropped without a
    // keyRefused signal.
    const bool furtherDecimal = m_typing.filled;
    m_typing.filled = false;
    // Literals are skipped, so with the cursor on ':' the digit goes into the slot after it.
    const int p = m_mask.nextSlot(cursorPosition());
    if (p < 0) {
        m_typing.runEnd = -1;
        if (!furtherDecimal)
            Q_EMIT keyRefused(digit);
        return;
    }
    if (continuesRun) {
        // The first group of the run is full and the next digit would go past it: a zero the
        // run began with is no digit of the number and gives its place up.
        const int last = m_mask.previousSlot(m_typing.runEnd);
        const int literal = literalAfterGroup(last);
        // In "99:99", typing 0, 1, 5 from the start gives "01:__" with the cursor at 3; the 5
        // shifts the group to "15:__" instead of going past the colon.
        if (literal >= 0 && p > literal && literalAfterGroup(m_typing.runStart) == literal
            && text().at(m_typing.runStart) == QLatin1Char('0')) {
            QString t = text();
            for (int i = m_typing.runStart; i < last; ++i)
                t[i] = t.at(i + 1);
            t[last] = digit;
            setEditText(t);
            // The cursor returns to the run's end, and runDigits stays unchanged because the zero
            // gave up its place.
            setCursorPosition(m_typing.runEnd);
            m_typing.keys += digit;
            return;
        }
    }
    replaceAt(p, digit);
    const int next = m_mask.nextSlot(p + 1);
    setCursorPosition(next < 0 ? m_mask.length() : next);
    if (!continuesRun) {
        // A digit typed outside a run starts a new run at its own slot.
        m_typing.runStart = p;
        m_typing.runDigits = 0;
    }
    ++m_typing.runDigits;
    m_typing.runEnd = cursorPosition();
    m_typing.keys += digit;
    // Marks that no slot is left after this digit.
    m_typing.filled = next < 0;
}

bool MaskEdit::typingRun() const
{
    // A run continues only with no selection and the cursor exactly where the last digit left it.
    return m_typing.runEnd >= 0 && !hasSelectedText() && cursorPosition() == m_typing.runEnd;
}

int MaskEdit::literalAfterGroup(int slot) const
{
    int i = slot;
    while (m_mask.isSlot(i))
        ++i;
    // The literal right after the group holding slot, or -1 when slot is no slot or the group ends
    // the mask; in "99:99", 0 gives 2 and 3 gives -1.
    return i > slot && i < m_mask.length() ? i : -1;
}

bool MaskEdit::fillGroupsFromRight(int start, int literal)
{
    // Only a run that began before the group and ended in front of the separator; what it typed
    // goes to the last positions before the separator, the rest of its groups become blanks.
    if (!typingRun() || m_typing.runStart >= start)
        return false;
    const int last = m_mask.previousSlot(m_typing.runEnd);
    if (last < 0 || last >= literal)
        return false;
    const QString t = text();
    QString digits;
    for (int i = m_typing.runStart; i <= last; ++i)
        if (m_mask.isSlot(i) && t.at(i).isDigit())
            digits += t.at(i);
    // A different count means the digits on screen are not just the run's own, and the caller
    // falls back to closing this group alone.
    if (digits.size() != m_typing.runDigits)
        return false;
    QString part = t.mid(m_typing.runStart, literal - m_typing.runStart);
    qsizetype k = digits.size();
    for (int i = literal - 1; i >= m_typing.runStart; --i)
        if (m_mask.isSlot(i))
            part[i - m_typing.runStart] = k > 0 ? digits.at(--k) : m_mask.blankChar();
    if (part != t.mid(m_typing.runStart, literal - m_typing.runStart)) {
        setSelection(m_typing.runStart, literal - m_typing.runStart);
        insert(part);
    }
    return true;
}

void MaskEdit::closeGroup(int literal)
{
    int start = literal;
    while (start > 0 && m_mask.isSlot(start - 1))
        --start;
    // The digits of the group move to the right, the gaps become leading blanks.
    if (start < literal && !fillGroupsFromRight(start, literal)) {
        const QString t = text();
        QString digits;
        for (int i = start; i < literal; ++i)
            if (t.at(i).isDigit())
                digits += t.at(i);
        // The group's digits are right-aligned with leading blanks; "1_" becomes "_1".
        const QString group = QString(literal - start - digits.size(), m_mask.blankChar()) + digits;
        if (group != t.mid(start, literal - start)) {
            setSelection(start, literal - start);
            insert(group);
        }
    }
    // The cursor goes past the literal, to the next group.
    setCursorPosition(literal + 1);
}

bool MaskEdit::keepDigitsBefore(QChar sep, bool anySeparator)
{
    const int last = m_mask.previousSlot(m_typing.runEnd);
    int literal = -1;
    // Searches back from the run's last slot for a fitting separator inside the run, not at its
    // first position.
    for (int i = last - 1; i > m_typing.runStart; --i) {
        if (!m_mask.isSlot(i) && (anySeparator || m_mask.literalAt(i) == sep)) {
            literal = i;
            break;
        }
    }
    if (literal < 0)
        return false;
    // The digits of the run are its last keys; as many of the last as there are places in
    // front of the separator stay, right-aligned, and the places behind it are free again.
    QString t = text();
    QString digits;
    int room = 0;
    for (int i = m_typing.runStart; i <= last; ++i) {
        if (!m_mask.isSlot(i))
            continue;
        if (t.at(i).isDigit())
            digits += t.at(i);
        room += i < literal ? 1 : 0;
    }
    // In "99:99", typing 1, 2, 3 and then ':' gives "23:__"; the 1 is dropped and reported.
    const QString kept = digits.right(room);
    qsizetype k = kept.size();
    for (int i = literal - 1; i >= m_typing.runStart; --i)
        if (m_mask.isSlot(i))
            t[i] = k > 0 ? kept.at(--k) : m_mask.blankChar();
    for (int i = literal + 1; i <= last; ++i)
        if (m_mask.isSlot(i))
            t[i] = m_mask.blankChar();
    setEditText(t);
    setCursorPosition(literal + 1);
    m_typing.runEnd = -1;
    // The run's trailing digit keys are replaced by what was kept and the separator, so tillDigits
    // sees no plain digit entry any more.
    while (!m_typing.keys.isEmpty() && m_typing.keys.back().isDigit())
        m_typing.keys.chop(1);
    m_typing.keys += kept + sep;
    if (digits.size() > kept.size())
        Q_EMIT leadingDigitsDropped(int(digits.size() - kept.size()));
    return true;
}

void MaskEdit::typeSeparator(QChar sep, bool anySeparator)
{
    // Right after a digit the separator belongs to that digit's group, even where a filled group
    // has already moved the cursor on into the next one.
    int literal = -1;
    if (typingRun()) {
        const int after = literalAfterGroup(m_mask.previousSlot(m_typing.runEnd));
        // A '.' takes whichever literal follows the group; another separator must match that
        // literal.
        if (after >= 0 && (anySeparator || m_mask.literalAt(after) == sep)) {
            literal = after;
        } else if (keepDigitsBefore(sep, anySeparator)) {
            return;
        } else if (anySeparator) {
            Q_EMIT keyRefused(sep);
            return;
        }
    }
    if (literal < 0) {
        // Typed over a selection (a stored value the editor opened with) it starts a new entry,
        // as a digit does.
        beginEntryOverSelection();
        // Otherwise the first fitting literal at or after the cursor is taken.
        for (int i = cursorPosition(); i < m_mask.length(); ++i) {
            if (!m_mask.isSlot(i) && (anySeparator || m_mask.literalAt(i) == sep)) {
                literal = i;
                break;
            }
        }
    }
    if (literal < 0) {
        Q_EMIT keyRefused(sep);
        return;
    }
    closeGroup(literal);
    // The separator joins the keys, so the entry is no longer digits only and cannot be read as a
    // till amount.
    m_typing.keys += sep;
}

QString MaskTyping::tillDigits() const
{
    // Only a fresh entry made of digit keys alone qualifies.
    if (!fresh || keys.isEmpty()
        || !std::all_of(keys.cbegin(), keys.cend(), [](QChar c) { return c.isDigit(); }))
        return QString();
    qsizetype zeros = 0;
    // Leading zeros are dropped but the last key is kept: "0050" gives "50" and "000" gives "0".
    while (zeros < keys.size() - 1 && keys.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return keys.mid(zeros);
}

bool MaskEdit::readAsTill()
{
    const QString digits = m_typing.tillDigits();
    // Only more digits than whole places are read as a till amount; with "9999,99", "1250" stays a
    // plain entry, while "12505" gives "_125,05".
    if (digits.isEmpty() || m_mask.fractionPlaces() == 0 || digits.size() <= wholePlaces())
        return false;
    const QString till = m_mask.tillText(digits);
    if (till.isEmpty())
        return false;
    setEditText(till);
    setCursorPosition(m_mask.length());
    return true;
}

void MaskEdit::finishEntry()
{
    if (m_mask.isEmpty() || isReadOnly() || !typingRun())
        return;
    if (!readAsTill()) {
        // Without a till reading, the group the run ended in is closed as if its separator had
        // been typed.
        const int literal = literalAfterGroup(m_mask.previousSlot(m_typing.runEnd));
        if (literal >= 0)
            closeGroup(literal);
    }
    // The run ends here, so a second call does nothing.
    m_typing.runEnd = -1;
}

void MaskEdit::focusOutEvent(QFocusEvent *event)
{
    // A menu over the field or another window coming to the front leaves the entry open.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        finishEntry();
    QLineEdit::focusOutEvent(event);
}

void MaskEdit::afterUserEdit(bool wasComplete)
{
    // The signal fires only on the edit that moves the text from incomplete to complete.
    if (!wasComplete && isComplete())
        Q_EMIT maskFilled();
}

void MaskEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_mask.isEmpty() || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool wasComplete = isComplete();
    const QString typed = event->text();
    const bool digitKey =
        typed.size() == 1 && typed.at(0).isDigit()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Any key but a digit ends a run of typed digits; a separator or the end of the entry reads
    // it first.
    struct EndRun {
        MaskEdit *edit;
        bool keep;
        // The destructor ends the run on every return path of this handler, except after a plain
        // digit key.
        ~EndRun()
        {
            if (!keep) {
                edit->m_typing.runEnd = -1;
                edit->m_typing.filled = false;
            }
        }
    } endRun{this, digitKey};
    const int key = event->key();
    // These keys close the entry first and then still reach QLineEdit below.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)
        finishEntry();
    if (event->matches(QKeySequence::Paste)) {
        // The whole clipboard text is formatted and replaces the entire content, so pasted text
        // never breaks the mask's shape.
        const QString formatted = m_mask.format(QApplication::clipboard()->text());
        selectAll();
        insert(formatted);
        m_typing.keys.clear();
        afterClearing();
        afterUserEdit(wasComplete);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (hasSelectedText()) {
            // Cut copies the selection and then blanks its slots instead of removing characters,
            // so the length stays.
            copy();
            const int s = selectionStart();
            blankRange(s, s + int(selectedText().size()));
            afterClearing();
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (hasSelectedText()) {
            const int s = selectionStart();
            blankRange(s, s + int(selectedText().size()));
        } else {
            const int p = cursorPosition();
            // Backspace blanks the slot before the cursor and moves onto it; Delete blanks the
            // next slot and the cursor stays.
            const int q = key == Qt::Key_Backspace ? m_mask.previousSlot(p) : m_mask.nextSlot(p);
            if (q >= 0) {
                replaceAt(q, m_mask.blankChar());
                setCursorPosition(key == Qt::Key_Backspace ? q : p);
            }
        }
        afterClearing();
        event->accept();
        return;
    }
    const QString t = event->text();
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && t.size() == 1 && t.at(0).isPrint()) {
        const QChar c = t.at(0);
        if (c.isDigit()) {
            typeDigit(c);
        } else if (c == QLatin1Char(' ')) {
            // A blank leaves the position open on purpose and moves on.
            if (hasSelectedText()) {
                const int s = selectionStart();
                blankRange(s, s + int(selectedText().size()));
            } else {
                const int q = m_mask.nextSlot(cursorPosition());
                if (q >= 0) {
                    replaceAt(q, m_mask.blankChar());
                    const int next = m_mask.nextSlot(q + 1);
                    setCursorPosition(next < 0 ? m_mask.length() : next);
                }
            }
            afterClearing();
        } else if (m_mask.blankText().contains(c) && c != m_mask.blankChar()) {
            typeSeparator(c, false);
        } else if (c == QLatin1Char('.')) {
            // A '.' is taken as whichever separator the mask has at that point.
            typeSeparator(c, true);
        } else if (c == QLatin1Char(',') || c == QLatin1Char(':')) {
            // A separator the mask does not have.
            Q_EMIT keyRefused(c);
        }
        // Any other character has no place in the mask.
        afterUserEdit(wasComplete);
        event->accept();
        return;
    }
    // The cursor moved by hand: what is typed next is no longer the entry's own run of keys.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End)
        afterClearing();
    // All other keys, such as selection, undo, Tab and Return, go to QLineEdit, where the
    // validator still guards the shape.
    QLineEdit::keyPressEvent(event);
}

} // namespace widgets
