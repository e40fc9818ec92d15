/*
 * Provides shared helpers for both result entry windows. They build grid cells that carry the
 * result delegate's roles, turn typed text into storable text, and check a typed value against the
 * discipline's plausible range, offering other readings of the same keys. A cell's state lives in
 * item data roles (status, mask, edited, unchecked, typed keys, marks); the delegate sets these
 * while editing, and these functions read and clear them. checkBeforeLeaving installs the range
 * check for Return, Enter, Down and for leaving a cell, and wireGrid routes the delegates' signals
 * to the window's callbacks in GridWiring.
 */
#include "ui/ResultEntry.h"

#include "competition/PlausibleRanges.h"
#include "competition/Zeiteingabe.h"
#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/MaskEdit.h"
#include "ui/MenuImages.h"
#include "ui/ResultDelegate.h"
#include "ui/ResultGrid.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace resultentry {

namespace {

// One status menu entry: the text shown, its shortcut key and the status it sets.
struct StatusEntry {
    const char *text;
    const char *key;
    int status;
};

// The entries of the status menu, in menu order.
const StatusEntry kStatusEntries[] = {
    {"n.a.", "N", 2},  {"ab.", "B", 3},   {"o.g.V", "O", 4},
    {"verz.", "V", 5}, {"aufg.", "A", 6}, {"disq.", "D", 7},
};

} // namespace

// Every cell is enabled and selectable; only editable cells also get ItemIsEditable, and vertical
// centring is always added to the given alignment.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable
                   | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

// For a no-value status the shown text is empty, while the stored value is still kept in
// StoredValueRole; EditedRole starts false, so saving leaves the stored value alone until
// something is typed.
QTableWidgetItem *valueCell(const QString &code, const QString &text, int status,
                            const QVariant &stored)
{
    // Only statuses 2 to 7 stand for "no value"; "gültig" keeps its value.
    QTableWidgetItem *value =
        cell(IsNoValueStatus(status) ? QString() : text, Qt::AlignCenter, true);
    value->setData(ResultDelegate::StatusRole, status);
    value->setData(ResultDelegate::MaskRole, DisciplineCatalog->GetEMask(code));
    value->setData(ResultDelegate::WholePlacesRole, wholePlacesOf(code));
    value->setData(ResultDelegate::EditedRole, false);
    value->setData(StoredValueRole, stored);
    return value;
}

// A missing item reads as status 0.
int statusOf(const QTableWidgetItem *value)
{
    return value ? value->data(ResultDelegate::StatusRole).toInt() : 0;
}

void setStatusOf(QTableWidgetItem *value, int status)
{
    if (value)
        value->setData(ResultDelegate::StatusRole, status);
}

// The blanks a mask leaves are turned into zeros in the cell itself; the item is only written when
// there was a blank to replace.
QString fillBlanks(QTableWidgetItem *value)
{
    QString text = value->text();
    if (text.contains(QLatin1Char(' '))) {
        text.replace(QLatin1Char(' '), QLatin1Char('0'));
        value->setText(text);
    }
    return text;
}

TypedResult takeEntry(const QString &code, const QTableWidgetItem *attempts,
                      QTableWidgetItem *value)
{
    TypedResult e;
    // An empty or non-numeric attempts text gives 0 through toInt.
    e.tries = attempts->text().trimmed().toInt();
    e.text = storableText(code, value->text());
    e.edited = value->data(ResultDelegate::EditedRole).toBool();
    // A new non-empty typed value overrides a no-value status and returns the cell to status 0; an
    // edited but empty value keeps its status.
    if (e.edited && !e.text.isEmpty())
        setStatusOf(value, 0);
    e.status = statusOf(value);
    return e;
}

// A missing or null field gives an invalid QVariant rather than a default value.
QVariant storedOf(const db::Field *w)
{
    return w && !w->IsNull() ? w->Value() : QVariant();
}

// Leaves the cell empty but marked as edited, so saving writes the given status without a value;
// the unchecked flag is dropped because there is nothing left to check.
void clearValue(QTableWidgetItem *value, int status)
{
    clearMarks(value);
    value->setData(ResultDelegate::UncheckedRole, false);
    value->setText(QString());
    value->setData(ResultDelegate::EditedRole, true);
    setStatusOf(value, status);
}

// After a save, the saved value becomes the stored one and the edited flag is reset, so the next
// save leaves the cell alone until it is typed into again.
void markStored(QTableWidgetItem *value, const QVariant &stored)
{
    value->setData(StoredValueRole, stored);
    value->setData(ResultDelegate::EditedRole, false);
}

// Counts the whole-number places of a time mask that a result can fill, leaving out leading places
// that the discipline's slowest plausible time never reaches; 0 means all of the mask's places.
int wholePlacesOf(const QString &code)
{
    const std::optional<TPlausibleRange> range = PlausibleRange(code);
    if (!range || !DisciplineCatalog->IsTime(code))
        return 0;
    const widgets::EditMask mask(DisciplineCatalog->GetEMask(code));
    // The whole-number groups of the mask ("__:__" before the comma: minutes and seconds).
    const QString whole = mask.blankText().section(QLatin1Char(','), 0, 0);
    const QStringList groups = whole.split(QLatin1Char(':'));
    if (groups.size() < 2)
        return 0;
    // Example: blank text "__:__,__" with a slowest time of 300 s gives groups "__" and "__" and
    // leading 2; the unit is 60, and 300/60 = 5 needs 1 place, so the result is the mask's whole
    // places minus 1.
    const qsizetype leading = groups.first().size();
    const double slowest = qMax(range->best, range->worst);
    // Two groups are minutes and seconds, and three begin with hours, which fixes the unit of the
    // first group.
    const int unit = groups.size() == 2 ? 60 : 3600;
    const qsizetype needed = QString::number(qint64(slowest / unit)).size();
    if (needed >= leading)
        return 0;
    return mask.wholePlaces() - int(leading - needed);
}

// Turns typed text into storable text: blanks become zeros, and for a time, seconds or minutes of
// 60 or more are carried into the next field, so "1:75,3" becomes "2:15,3". For text that is not a
// time, or that has more than three fields, a field that is not a number, or more than 23 hours
// after carrying, only the blanks are replaced.
QString storableText(const QString &code, const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(' '), QLatin1Char('0'));
    if (!DisciplineCatalog->IsTime(code))
        return t;
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    const QString fraction = comma < 0 ? QString() : t.mid(comma);
    const QStringList fields = (comma < 0 ? t : t.left(comma)).split(QLatin1Char(':'));
    if (fields.size() > 3)
        return t;
    int parts[3] = {0, 0, 0}; // hours, minutes, seconds
    for (qsizetype i = 0; i < fields.size(); ++i) {
        bool ok = false;
        const int v = fields.at(i).toInt(&ok);
        if (!ok)
            return t;
        // Fields fill from the right, so "5:30" is 5 minutes and 30 seconds and a single field is
        // seconds.
        parts[3 - fields.size() + i] = v;
    }
    int &hours = parts[0];
    int &minutes = parts[1];
    int &seconds = parts[2];
    // When every field is already in range, the text is returned as typed, keeping its layout and
    // leading zeros.
    if (seconds < 60 && minutes < 60)
        return t;
    minutes += seconds / 60;
    seconds %= 60;
    hours += minutes / 60;
    minutes %= 60;
    if (hours > 23)
        return t;
    const QString s = QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    // Example: "0:3725" carries to 1 hour, 2 minutes and 5 seconds and gives "1:02:05"; minutes
    // are padded only when hours are shown.
    if (hours > 0)
        return QStringLiteral("%1:%2:").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')) + s
               + fraction;
    return QString::number(minutes) + QLatin1Char(':') + s + fraction;
}

namespace {

// A typed value text read as the window stores it: seconds for a time, metres otherwise.
double resultOf(const QString &code, const QString &text)
{
    // For a time the parsed value is multiplied by 86400, that is, read as a fraction of a day and
    // turned into seconds.
    const double v = DisciplineCatalog->ParseResultEntry(code, storableText(code, text));
    return DisciplineCatalog->IsTime(code) ? v * 86400.0 : v;
}

// Seconds or metres as the lists show them: by the display mask or with two decimals.
QString resultText(const QString &code, double result)
{
    return DisciplineCatalog->IsTime(code) ? StoredResultText(code, result / 86400.0)
                                           : StoredResultText(code, result);
}

// The value text the cell shows, without the zeros the mask puts in front ("09,25" is "9,25").
QString shownText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(' '), QLatin1Char('0'));
    // A leading zero is dropped only while a digit follows it, so "0,5" keeps its zero and "007"
    // becomes "7".
    while (t.size() > 1 && t.front() == QLatin1Char('0') && t.at(1).isDigit())
        t.remove(0, 1);
    return t;
}

bool sameResult(double a, double b)
{
    // Results within half a thousandth count as equal, so a value that comes back through text is
    // not taken as a second reading.
    return qAbs(a - b) < 0.0005;
}

struct Reading {
    QString text; // as the cell keeps a value
    double result;
};

// Other readings of the keys of an entry that lie in the discipline's range: the digits as a till
// reads them, and a point read as the decimal comma.
QList<Reading> otherReadings(const QString &code, const widgets::MaskEntry &typed, double asRead)
{
    QList<Reading> readings;
    // Only an entry typed fresh, with its keys recorded, can have other readings; otherwise the
    // list stays empty.
    if (!typed.fresh || typed.keys.isEmpty())
        return readings;
    const widgets::EditMask mask(DisciplineCatalog->GetEMask(code));
    QStringList layouts;
    if (const QString digits = typed.tillDigits(); !digits.isEmpty())
        layouts << mask.tillText(digits);
    // A point is read as the decimal comma only when no comma was typed, and only the last point
    // is changed.
    if (typed.keys.contains(QLatin1Char('.')) && !typed.keys.contains(QLatin1Char(','))) {
        QString keys = typed.keys;
        keys[keys.lastIndexOf(QLatin1Char('.'))] = QLatin1Char(',');
        layouts << mask.format(keys);
    }
    for (const QString &layout : std::as_const(layouts)) {
        if (layout.isEmpty() || mask.isBlank(layout))
            continue;
        const QString text = mask.value(layout);
        const double result = resultOf(code, text);
        // A reading is kept only if it is positive, plausible, different from the value as read
        // and not already listed, so the question never offers the same result twice.
        if (result <= 0 || !IsPlausibleResult(code, result) || sameResult(result, asRead))
            continue;
        if (std::none_of(readings.cbegin(), readings.cend(),
                         [&](const Reading &r) { return sameResult(r.result, result); }))
            readings.append({text, result});
    }
    return readings;
}

} // namespace

bool isUnchecked(const QTableWidgetItem *value)
{
    return value && value->data(ResultDelegate::UncheckedRole).toBool();
}

namespace {

// How the check of a typed value ended.
enum class Checked { Kept, Replaced, Correcting };

// Asks the user about a typed value that lies outside the discipline's plausible range. The result
// is Kept for a value that is already checked, empty, plausible or without a range, or that the
// user keeps as typed. It is Replaced when an offered reading was chosen and written into the
// cell, and Correcting when the cell was opened again for editing.
Checked checkTyped(QTableWidget *sg, ResultDelegate *delegate, int row, int colValue,
                   const QString &code, const QString &who)
{
    QTableWidgetItem *value = sg->item(row, colValue);
    if (!isUnchecked(value))
        return Checked::Kept;
    // The flag is cleared before any question, so each typed value is asked about only once; only
    // Correcting sets it again.
    value->setData(ResultDelegate::UncheckedRole, false);
    if (value->text().trimmed().isEmpty())
        return Checked::Kept;
    const double asRead = resultOf(code, value->text());
    // A value read as 0 or less, meaning nothing storable, is treated like an implausible one.
    if (asRead > 0 && IsPlausibleResult(code, asRead))
        return Checked::Kept;
    const std::optional<TPlausibleRange> range = PlausibleRange(code);
    if (!range)
        return Checked::Kept;

    const widgets::MaskEntry typed =
        value->data(ResultDelegate::TypedRole).value<widgets::MaskEntry>();
    const QList<Reading> readings = otherReadings(code, typed, asRead);
    const QString unit = QLatin1Char(' ') + DisciplineCatalog->GetEinheit(code);
    const bool time = DisciplineCatalog->IsTime(code);
    // The range as lists show results, with hundredths whatever the timing.
    auto boundText = [&](double bound) {
        return time ? timeentry::timeText(DisciplineCatalog->GetDMask(code), bound / 86400.0, true)
                    : resultText(code, bound);
    };
    // best and worst may come in either order, so the range is ordered before it is shown.
    const double low = qMin(range->best, range->worst);
    const double high = qMax(range->best, range->worst);

    ui::TaskDialogSpec question;
    question.title = ProgramName();
    question.instruction = QStringLiteral("Ist diese Leistung richtig?");
    question.icon = ui::Icon::Warning;
    question.commonButtons = 0;
    question.content = QStringLiteral("<b>") + who.toHtmlEscaped() + QStringLiteral("</b>, ")
                       + DisciplineCatalog->GetBezeichnung(code).toHtmlEscaped()
                       + QStringLiteral(": <b>") + shownText(value->text()).toHtmlEscaped()
                       + unit.toHtmlEscaped()
                       + QStringLiteral("</b><br><br>Diese Leistung liegt außerhalb dessen, was in "
                                        "dieser Disziplin möglich ist (")
                       + boundText(low) + QStringLiteral(" bis ") + boundText(high)
                       + unit.toHtmlEscaped() + QStringLiteral(").");
    if (asRead <= 0)
        question.content += QStringLiteral("<br>Wie eingegeben wird keine Leistung gespeichert.");
    if (!readings.isEmpty()) {
        QStringList shown;
        for (const Reading &r : readings)
            shown << QStringLiteral("<b>") + resultText(code, r.result) + unit.toHtmlEscaped()
                         + QStringLiteral("</b>");
        question.content += QStringLiteral("<br><br>Die Tasten „") + typed.keys.toHtmlEscaped()
                            + QStringLiteral("“ lassen sich auch als ")
                            + shown.join(QStringLiteral(" oder ")) + QStringLiteral(" lesen.");
    }
    // Button order matters: the reading buttons come first from ResultCustom1 on, then keeping the
    // value as typed, then "Korrigieren"; the choice arithmetic below depends on this order.
    for (const Reading &r : readings)
        question.customButtons << resultText(code, r.result) + unit + QStringLiteral(" übernehmen");
    question.customButtons << QStringLiteral("Wie eingegeben übernehmen")
                           << QStringLiteral("Korrigieren");
    // Another reading in range is what was most likely meant; without one, nothing is stored by
    // a key pressed out of habit.
    question.defaultResult = ui::ResultCustom1 + (readings.isEmpty() ? 1 : 0);

    // Subtracting ResultCustom1 gives an index into customButtons; any result outside 0 to
    // readings.size() falls through to Correcting.
    const int choice = ui::Ui().taskDialog(question) - ui::ResultCustom1;
    if (choice >= 0 && choice < readings.size()) {
        value->setText(readings.at(choice).text);
        return Checked::Replaced;
    }
    if (choice == readings.size())
        return Checked::Kept;
    // "Korrigieren", or the question closed: back into the cell with the keys as typed.
    value->setData(ResultDelegate::UncheckedRole, true);
    // reopenTyped puts the keys back into the editor exactly as they were typed.
    delegate->reopenTyped(sg, sg->model()->index(row, colValue));
    return Checked::Correcting;
}

} // namespace

// Checks one row's typed value, and a row without a discipline code passes. It returns false only
// while the user is correcting, which callers use to keep the grid in place; a replaced value lets
// the window update the row.
bool checkRow(const TypedValues &v, int row)
{
    const QString code = v.code(row);
    if (code.isEmpty())
        return true;
    const Checked checked = checkTyped(v.sg, v.value, row, v.colValue, code, v.who(row));
    if (checked == Checked::Replaced)
        v.replaced(row);
    return checked != Checked::Correcting;
}

// Stops at the first row the user goes back to correct, leaving later unchecked rows for a later
// call.
bool checkAll(const TypedValues &v)
{
    for (int r = 0; r < v.sg->rowCount(); ++r)
        if (isUnchecked(v.sg->item(r, v.colValue)) && !checkRow(v, r))
            return false;
    return true;
}

// Only leaving a value cell is checked. An open editor is committed first so that setModelData has
// set the unchecked flag before it is read.
bool mayLeave(const TypedValues &v, int row, int column)
{
    if (column != v.colValue || row < 0)
        return true;
    // The editor open in the cell is taken as leaving the cell would take it.
    if (v.value->isEditing())
        v.value->finishEditing();
    return !isUnchecked(v.sg->item(row, column)) || checkRow(v, row);
}

// Both lambdas hold copies of v, so the grid, delegate and callbacks it refers to must outlive
// these checks.
void checkBeforeLeaving(const TypedValues &v)
{
    v.value->setEntryCheck([v](const QModelIndex &index) { return checkRow(v, index.row()); });
    v.sg->setLeaveCheck([v](int row, int column) { return mayLeave(v, row, column); });
}

// True when the user agrees to discard the unsaved entries and close.
bool askDiscardUnsaved()
{
    return ui::Ui().askYesNo(ProgramName(),
                             QStringLiteral("Die eingegebenen Leistungen konnten nicht gespeichert "
                                            "werden.\r\n\r\nMöchten Sie die Eingaben verwerfen und "
                                            "das Fenster schließen?"));
}

// Builds the navy header panel with a large bold title above a second line; the titles take
// stretch 1 in the returned row, so the caller can add widgets to their right.
Head buildHead(QWidget *window, const QString &titleName, const QString &lineName)
{
    Head h;
    h.panel = new QFrame(window);
    h.panel->setObjectName(QStringLiteral("pnKopf"));
    h.panel->setAutoFillBackground(true);
    QPalette p = h.panel->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    h.panel->setPalette(p);
    h.row = new QHBoxLayout(h.panel);
    auto *titles = new QVBoxLayout;
    h.title = new QLabel(h.panel);
    h.title->setObjectName(titleName);
    QFont big = h.title->font();
    big.setPointSize(16);
    big.setBold(true);
    h.title->setFont(big);
    h.line = new QLabel(h.panel);
    h.line->setObjectName(lineName);
    titles->addWidget(h.title);
    titles->addWidget(h.line);
    h.row->addLayout(titles, 1);
    return h;
}

// The hint starts hidden, and the caller decides when to show it.
QLabel *hintLabel(QWidget *parent, const QString &text)
{
    auto *hint = new QLabel(parent);
    hint->setObjectName(QStringLiteral("memoHinweis"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setText(text);
    hint->hide();
    return hint;
}

// An empty grid gets one row of non-editable empty cells, so every column of that row has an item.
void addEmptyRowIfNone(QTableWidget *sg)
{
    if (sg->rowCount() > 0)
        return;
    sg->insertRow(0);
    for (int c = 0; c < sg->columnCount(); ++c)
        sg->setItem(0, c, cell(QString(), Qt::AlignLeft, false));
}

// The column is both hidden and set to width 0; when shown, it is 28 pixels wide.
void showAttemptsColumn(QTableWidget *sg, int column, bool show)
{
    sg->setColumnHidden(column, !show);
    sg->setColumnWidth(column, show ? 28 : 0);
}

void setUpGrid(QTableWidget *sg, int stretchColumn)
{
    sg->verticalHeader()->hide();
    sg->verticalHeader()->setDefaultSectionSize(30);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key starts editing, so the first digit typed into a selected cell begins a new value.
    sg->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                        | QAbstractItemView::EditKeyPressed);
    sg->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    // The status menu opens on the right mouse button.
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont gridFont = sg->font();
    gridFont.setPointSize(12);
    sg->setFont(gridFont);
}

// Each call fills its own ImageList only to take the absent mark's pixmap for the delegate.
ResultDelegate *valueDelegate(QTableWidget *sg, int column, QPoint statusTextOffset)
{
    auto *d = new ResultDelegate(sg);
    sg->setItemDelegateForColumn(column, d);
    d->setStatusTexts(StatusTexts);
    d->setIconOffset(QPoint(2, 6));
    d->setStatusTextOffset(statusTextOffset);
    widgets::ImageList images;
    menuimages::fill(images);
    d->setAbsentIcon(images.pixmap(menuimages::Absent));
    return d;
}

ResultDelegate *attemptsDelegate(QTableWidget *sg, int column)
{
    auto *d = new ResultDelegate(sg);
    sg->setItemDelegateForColumn(column, d);
    d->setDefaultMask(QStringLiteral("99;1;_"));
    return d;
}

// Each action is also added to the grid with a widget-with-children context, so its single-letter
// key works while focus is in the grid, without opening the menu.
void addStatusActions(QMenu *menu, QTableWidget *sg, const std::function<void(int)> &setStatus)
{
    for (const StatusEntry &e : kStatusEntries) {
        QAction *a = menu->addAction(QString::fromUtf8(e.text));
        a->setShortcut(QKeySequence(QString::fromLatin1(e.key)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const int status = e.status;
        // The status is copied into the lambda, so each action keeps its own value after the loop
        // moves on.
        QObject::connect(a, &QAction::triggered, menu, [setStatus, status] { setStatus(status); });
        sg->addAction(a);
    }
}

// A result key is a single digit or separator typed without Control, Alt or Meta; Shift and the
// keypad are allowed.
bool isResultKey(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = event->text();
    return t.size() == 1 && (t.at(0).isDigit() || isSeparator(t.at(0)));
}

// It beeps even when there is no item; the red mark stays until clearMarks runs, which happens
// when a new value is typed.
void refuseKeys(QTableWidgetItem *value)
{
    ui::Ui().beep();
    if (!value)
        return;
    value->setData(ResultDelegate::RefusedRole, true);
    value->setToolTip(
        QStringLiteral("Nach dem Ende dieser Eingabe getippte Zeichen wurden nicht übernommen."));
}

void doubtFirstKey(QTableWidgetItem *value)
{
    ui::Ui().beep();
    if (!value)
        return;
    value->setData(ResultDelegate::DoubtRole, true);
    value->setToolTip(QStringLiteral(
        "Diese Leistung wurde ohne Komma direkt nach der vollen Eingabe darüber getippt. Ihre "
        "erste Ziffer gehört vielleicht noch zur Leistung darüber; bitte prüfen."));
}

// Returns early when neither mark is set, so the tooltip of an unmarked cell is left alone.
void clearMarks(QTableWidgetItem *value)
{
    if (!value
        || (!value->data(ResultDelegate::RefusedRole).toBool()
            && !value->data(ResultDelegate::DoubtRole).toBool()))
        return;
    value->setData(ResultDelegate::RefusedRole, false);
    value->setData(ResultDelegate::DoubtRole, false);
    value->setToolTip(QString());
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(':') || c == QLatin1Char('.');
}

bool hasSeparator(const QString &keys)
{
    return std::any_of(keys.cbegin(), keys.cend(), isSeparator);
}

// Catches keys typed into the last value cell after its entry ended, once moveDown has set
// pastEnd, and returns true when the key is taken. With furtherDecimal set, one digit is taken
// silently; any other result key beeps and marks the cell as refused. Keys in another cell, and
// keys that are not result keys, return false so the grid handles them as usual.
bool takeKeyPastEnd(PastEnd &pastEnd, QTableWidget *sg, int colValue, const QKeyEvent *event)
{
    if (pastEnd.row < 0 || sg->currentRow() != pastEnd.row || sg->currentColumn() != colValue
        || !isResultKey(event))
        return false;
    if (pastEnd.furtherDecimal && event->text().at(0).isDigit()) {
        pastEnd.furtherDecimal = false;
        return true;
    }
    pastEnd.furtherDecimal = false;
    refuseKeys(sg->item(pastEnd.row, colValue));
    // A repaint shows the red frame at once.
    sg->viewport()->update();
    return true;
}

// Connects the grid and both delegates to the window's callbacks in GridWiring.
void wireGrid(QObject *context, QTableWidget *sg, ResultDelegate *value, ResultDelegate *attempts,
              QLabel *lbVersuche, const GridWiring &w)
{
    QObject::connect(sg, &QTableWidget::currentCellChanged, context,
                     [lbVersuche, w](int row, int col, int prevRow, int prevCol) {
                         lbVersuche->setVisible(col == w.colAttempts);
                         // leaveValueCell runs only when the current cell really leaves a value
                         // cell for another row or column; any cell change clears pastEnd.
                         if (prevCol == w.colValue && prevRow >= 0
                             && (prevRow != row || col != w.colValue))
                             w.leaveValueCell(prevRow);
                         *w.pastEnd = {};
                     });
    QObject::connect(value, &ResultDelegate::valueTyped, context,
                     [sg, w](const QModelIndex &index) {
                         // Typing a value empties the row's points and clears the cell's marks.
                         w.changed();
                         if (QTableWidgetItem *p = sg->item(index.row(), w.colPoints))
                             p->setText(QString());
                         clearMarks(sg->item(index.row(), w.colValue));
                     });
    QObject::connect(
        value, &ResultDelegate::keyRefused, context,
        [sg, w](const QModelIndex &index) { refuseKeys(sg->item(index.row(), w.colValue)); });
    QObject::connect(
        value, &ResultDelegate::digitsDropped, context,
        [w](const QModelIndex &index, int count) { w.digitsDropped(index.row(), count); });
    QObject::connect(attempts, &ResultDelegate::valueTyped, context, [w] { w.changed(); });
    auto moveDown = [sg, w](const QModelIndex &index) {
        // On the last row there is nowhere to move, so a value cell counts as left and pastEnd
        // records the row, letting takeKeyPastEnd catch further keys.
        if (index.row() + 1 < sg->rowCount()) {
            sg->setCurrentCell(index.row() + 1, index.column());
        } else if (index.column() == w.colValue) {
            w.leaveValueCell(index.row()); // the last entry is complete as well
            *w.pastEnd = {index.row(), false};
        }
    };
    // Queued, so the move happens after the delegate's eventFilter has closed the editor and
    // returned.
    QObject::connect(value, &ResultDelegate::enterPressed, context, moveDown, Qt::QueuedConnection);
    QObject::connect(attempts, &ResultDelegate::enterPressed, context, moveDown,
                     Qt::QueuedConnection);
}

} // namespace resultentry
