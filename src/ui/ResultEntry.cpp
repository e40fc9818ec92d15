#include "ui/ResultEntry.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ImageList.h"
#include "ui/MenuImages.h"
#include "ui/ResultDelegate.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

namespace resultentry {

namespace {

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

QTableWidgetItem *cell(const QString &text, Qt::Alignment align, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable
                   | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem *valueCell(const QString &text, int status, const QString &mask,
                            const QVariant &stored)
{
    // Only statuses 2 to 7 stand for "no value"; "gültig" keeps its value.
    QTableWidgetItem *value =
        cell(IsNoValueStatus(status) ? QString() : text, Qt::AlignCenter, true);
    value->setData(ResultDelegate::StatusRole, status);
    value->setData(ResultDelegate::MaskRole, mask);
    value->setData(ResultDelegate::EditedRole, false);
    value->setData(StoredValueRole, stored);
    return value;
}

int statusOf(const QTableWidgetItem *value)
{
    return value ? value->data(ResultDelegate::StatusRole).toInt() : 0;
}

void setStatusOf(QTableWidgetItem *value, int status)
{
    if (value)
        value->setData(ResultDelegate::StatusRole, status);
}

QString fillBlanks(QTableWidgetItem *value)
{
    QString text = value->text();
    if (text.contains(QLatin1Char(' '))) {
        text.replace(QLatin1Char(' '), QLatin1Char('0'));
        value->setText(text);
    }
    return text;
}

TypedResult takeEntry(const QTableWidgetItem *attempts, QTableWidgetItem *value)
{
    TypedResult e;
    e.tries = attempts->text().trimmed().toInt();
    e.text = value->text();
    e.text.replace(QLatin1Char(' '), QLatin1Char('0'));
    e.edited = value->data(ResultDelegate::EditedRole).toBool();
    if (e.edited && !e.text.isEmpty())
        setStatusOf(value, 0);
    e.status = statusOf(value);
    return e;
}

QVariant storedOf(const db::Field *w)
{
    return w && !w->IsNull() ? w->Value() : QVariant();
}

void clearValue(QTableWidgetItem *value, int status)
{
    value->setText(QString());
    value->setData(ResultDelegate::EditedRole, true);
    setStatusOf(value, status);
}

void markStored(QTableWidgetItem *value, const QVariant &stored)
{
    value->setData(StoredValueRole, stored);
    value->setData(ResultDelegate::EditedRole, false);
}

bool askDiscardUnsaved()
{
    return ui::Ui().askYesNo(ProgramName(),
                             QStringLiteral("Die eingegebenen Leistungen konnten nicht gespeichert "
                                            "werden.\r\n\r\nMöchten Sie die Eingaben verwerfen und "
                                            "das Fenster schließen?"));
}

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

QLabel *hintLabel(QWidget *parent, const QString &text)
{
    auto *hint = new QLabel(parent);
    hint->setObjectName(QStringLiteral("memoHinweis"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setText(text);
    hint->hide();
    return hint;
}

void addEmptyRowIfNone(QTableWidget *sg)
{
    if (sg->rowCount() > 0)
        return;
    sg->insertRow(0);
    for (int c = 0; c < sg->columnCount(); ++c)
        sg->setItem(0, c, cell(QString(), Qt::AlignLeft, false));
}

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
    sg->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                        | QAbstractItemView::EditKeyPressed);
    sg->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    // The status menu opens on the right mouse button.
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont gridFont = sg->font();
    gridFont.setPointSize(12);
    sg->setFont(gridFont);
}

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

void addStatusActions(QMenu *menu, QTableWidget *sg, const std::function<void(int)> &setStatus)
{
    for (const StatusEntry &e : kStatusEntries) {
        QAction *a = menu->addAction(QString::fromUtf8(e.text));
        a->setShortcut(QKeySequence(QString::fromLatin1(e.key)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const int status = e.status;
        QObject::connect(a, &QAction::triggered, menu, [setStatus, status] { setStatus(status); });
        sg->addAction(a);
    }
}

void wireGrid(QObject *context, QTableWidget *sg, ResultDelegate *value, ResultDelegate *attempts,
              QLabel *lbVersuche, const GridWiring &w)
{
    QObject::connect(sg, &QTableWidget::currentCellChanged, context,
                     [lbVersuche, w](int row, int col, int prevRow, int prevCol) {
                         lbVersuche->setVisible(col == w.colAttempts);
                         if (prevCol == w.colValue && prevRow >= 0
                             && (prevRow != row || col != w.colValue))
                             w.leaveValueCell(prevRow);
                     });
    QObject::connect(value, &ResultDelegate::valueTyped, context,
                     [sg, w](const QModelIndex &index) {
                         w.changed();
                         if (QTableWidgetItem *p = sg->item(index.row(), w.colPoints))
                             p->setText(QString());
                     });
    QObject::connect(attempts, &ResultDelegate::valueTyped, context, [w] { w.changed(); });
    auto moveDown = [sg, w](const QModelIndex &index) {
        if (index.row() + 1 < sg->rowCount())
            sg->setCurrentCell(index.row() + 1, index.column());
        else if (index.column() == w.colValue)
            w.leaveValueCell(index.row()); // the last entry is complete as well
    };
    QObject::connect(value, &ResultDelegate::enterPressed, context, moveDown, Qt::QueuedConnection);
    QObject::connect(attempts, &ResultDelegate::enterPressed, context, moveDown,
                     Qt::QueuedConnection);
}

} // namespace resultentry
