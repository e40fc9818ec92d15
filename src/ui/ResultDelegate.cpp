#include "ui/ResultDelegate.h"

#include "competition/vlWettkampf.h"
#include "platform/widgets/MaskEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPersistentModelIndex>

ResultDelegate::ResultDelegate(QObject *parent) : QStyledItemDelegate(parent)
{}

QString ResultDelegate::cellText(const QModelIndex &index) const
{
    const int status = index.data(StatusRole).toInt();
    if (IsNoValueStatus(status))
        return m_statusTexts.value(status);
    return index.data(Qt::DisplayRole).toString();
}

void ResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const int status = index.data(StatusRole).toInt();
    if (!IsNoValueStatus(status)) {
        QStyledItemDelegate::paint(painter, option, index);
        paintMarks(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    painter->save();
    const QRect r = option.rect;
    if (!m_icon.isNull())
        painter->drawPixmap(r.topLeft() + m_iconOffset, m_icon);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    const QRect textRect(r.left() + m_textOffset.x(), r.top() + m_textOffset.y(),
                         qMax(0, r.width() - m_textOffset.x()),
                         qMax(0, r.height() - m_textOffset.y()));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, m_statusTexts.value(status));
    painter->restore();
    paintMarks(painter, option, index);
}

void ResultDelegate::paintMarks(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Keys that went nowhere leave the cell framed in red until a new entry is typed there; a
    // value whose first key may belong to the value above is framed in amber, dashed, for it was
    // taken as read and only asks to be looked at.
    const bool refused = index.data(RefusedRole).toBool();
    if (!refused && !index.data(DoubtRole).toBool())
        return;
    painter->save();
    QPen pen(refused ? QColor(230, 20, 20) : QColor(235, 140, 0));
    pen.setWidth(3);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!refused)
        pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(2, 2, -2, -2));
    painter->restore();
}

QWidget *ResultDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    auto *edit = new widgets::MaskEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(index.data(Qt::TextAlignmentRole).isValid()
                           ? Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt())
                           : Qt::AlignCenter);
    const QString mask = index.data(MaskRole).toString();
    edit->setEditMask(mask.isEmpty() ? m_defaultMask : mask);
    edit->setWholePlaces(index.data(WholePlacesRole).toInt());
    const QPersistentModelIndex pindex(index);
    edit->setProperty("resultIndex", QVariant::fromValue(pindex));
    m_editor = edit;
    connect(edit, &QLineEdit::textEdited, this, [this, pindex] {
        if (pindex.isValid())
            Q_EMIT valueTyped(pindex);
    });
    connect(edit, &widgets::MaskEdit::maskFilled, this, [this, pindex] {
        if (pindex.isValid())
            Q_EMIT maskFilled(pindex);
    });
    connect(edit, &widgets::MaskEdit::keyRefused, this, [this, pindex] {
        if (pindex.isValid())
            Q_EMIT keyRefused(pindex);
    });
    connect(edit, &widgets::MaskEdit::leadingDigitsDropped, this, [this, pindex](int count) {
        if (pindex.isValid())
            Q_EMIT digitsDropped(pindex, count);
    });
    return edit;
}

void ResultDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<widgets::MaskEdit *>(editor);
    if (!edit)
        return QStyledItemDelegate::setEditorData(editor, index);
    // The view hands every change of the cell (a mark, what was typed) on to its open editor;
    // what is being typed there stays.
    if (edit->isModified())
        return;
    // A no-value status has no value to edit; typing starts a new one.
    const int status = index.data(StatusRole).toInt();
    edit->setValue(IsNoValueStatus(status) ? QString() : index.data(Qt::EditRole).toString());
}

void ResultDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    auto *edit = qobject_cast<widgets::MaskEdit *>(editor);
    if (!edit)
        return QStyledItemDelegate::setModelData(editor, model, index);
    // The grid takes the key that ends the entry (Return, Tab, a click elsewhere, closing the
    // window) before the editor sees it: the group being typed is closed here, so that "9" in a
    // sprint is 9 seconds and not 90. What was typed before is kept, to be taken up again.
    const widgets::MaskEntry typed = edit->entry();
    edit->finishEntry();
    // Leaving a cell without typing keeps its text and, with it, the stored value.
    if (!edit->isModified())
        return;
    // A mask without a single digit is an empty entry, not a value of blanks.
    const bool blank = edit->editMask().isBlank(edit->text());
    model->setData(index, blank ? QString() : edit->value(), Qt::EditRole);
    model->setData(index, true, EditedRole);
    model->setData(index, QVariant::fromValue(typed), TypedRole);
    model->setData(index, !blank, UncheckedRole);
    if (!blank)
        Q_EMIT entryTaken(index);
}

void ResultDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void ResultDelegate::finishEditing()
{
    QWidget *editor = m_editor;
    m_editor = nullptr;
    // The view hides an editor it has let go of (a reloaded list, a row removed) before it is
    // deleted; such an editor belongs to no cell any more and has nothing to commit.
    if (!editor || editor->isHidden())
        return;
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ResultDelegate::cancelEditing()
{
    QWidget *editor = m_editor;
    m_editor = nullptr;
    if (!editor || editor->isHidden())
        return;
    Q_EMIT closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

QWidget *ResultDelegate::reopenTyped(QAbstractItemView *view, const QModelIndex &index)
{
    const QVariant typed = index.data(TypedRole);
    view->setCurrentIndex(index);
    view->edit(index);
    auto *edit = qobject_cast<widgets::MaskEdit *>(m_editor.data());
    if (edit && typed.canConvert<widgets::MaskEntry>())
        edit->restoreEntry(typed.value<widgets::MaskEntry>());
    return m_editor.data();
}

QString ResultDelegate::editorText() const
{
    auto *edit = qobject_cast<QLineEdit *>(m_editor.data());
    return edit ? edit->text() : QString();
}

bool ResultDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *editor = qobject_cast<QWidget *>(object);
        // Down ends the entry as Return does, also on the last row, where the grid has nowhere
        // to move.
        const bool down = key == Qt::Key_Down
                          && !(static_cast<QKeyEvent *>(event)->modifiers() & ~Qt::KeypadModifier);
        if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter || down)) {
            const QPersistentModelIndex index =
                editor->property("resultIndex").value<QPersistentModelIndex>();
            if (m_editor == editor)
                m_editor = nullptr;
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (index.isValid() && m_entryCheck && !m_entryCheck(index))
                return true;
            if (index.isValid())
                Q_EMIT enterPressed(index);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
