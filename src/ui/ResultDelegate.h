#pragma once
// The result cell of both entry grids: it shows the value text, or, for a result status that
// stands for "no value", the absent mark and the status text; it edits the value with the
// masked editor of the row's discipline and remembers which cells the user really edited, so
// that saving leaves untouched values exactly as they were stored.

#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

class ResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        StatusRole = Qt::UserRole + 1, // int: result status 0 to 7 attached to the cell
        MaskRole,                      // QString: edit mask of the cell (program notation)
        EditedRole,                    // bool: the user typed a new value into the cell
        RefusedRole,     // bool: keys typed here went nowhere (the cell is drawn marked)
        TypedRole,       // widgets::MaskEntry: what was typed, as it was before the entry ended
        WholePlacesRole, // int: whole-number places a result can fill (0: all of the mask's)
        UncheckedRole,   // bool: a typed value not yet compared with what is possible
        DoubtRole,       // bool: the first key of the value may belong to the value above (marked)
    };

    explicit ResultDelegate(QObject *parent = nullptr);

    void setStatusTexts(const QStringList &texts) { m_statusTexts = texts; }
    void setAbsentIcon(const QPixmap &icon) { m_icon = icon; }
    void setIconOffset(QPoint offset) { m_iconOffset = offset; }
    void setStatusTextOffset(QPoint offset) { m_textOffset = offset; }
    // Mask for cells without a MaskRole of their own.
    void setDefaultMask(const QString &notation) { m_defaultMask = notation; }
    // Looks at a value just ended by Return, Enter or Down before the grid moves on; false
    // keeps the grid where it is (the check has opened the cell again).
    void setEntryCheck(std::function<bool(const QModelIndex &)> check)
    {
        m_entryCheck = std::move(check);
    }

    // The text the cell shows: the status text for a no-value status, else the value.
    QString cellText(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // Commits and closes the editor that is open, if any (before saving or moving away).
    void finishEditing();
    // Closes the editor that is open, if any, without taking what was typed into it.
    void cancelEditing();
    bool isEditing() const { return !m_editor.isNull(); }
    // Opens the editor of the cell again with what was typed there before its entry ended (the
    // cell's TypedRole); the editor, or nullptr when none opened.
    QWidget *reopenTyped(QAbstractItemView *view, const QModelIndex &index);
    // The text of the editor that is open (empty when none is).
    QString editorText() const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

Q_SIGNALS:
    // The user changed the text of the cell being edited (first and every further keystroke).
    void valueTyped(const QModelIndex &index) const;
    // The masked value of the cell being edited has just been filled completely.
    void maskFilled(const QModelIndex &index) const;
    // Enter, or Down, was pressed in the editor; the value is committed and the editor closed.
    void enterPressed(const QModelIndex &index) const;
    // A key typed into the editor found no place in the mask.
    void keyRefused(const QModelIndex &index) const;
    // A separator kept only the last of the digits typed in front of it; count were dropped.
    void digitsDropped(const QModelIndex &index, int count) const;
    // A typed value has just been taken into the cell, with what was typed (TypedRole).
    void entryTaken(const QModelIndex &index) const;

private:
    void paintMarks(QPainter *painter, const QStyleOptionViewItem &option,
                    const QModelIndex &index) const;

    QStringList m_statusTexts;
    QPixmap m_icon;
    QPoint m_iconOffset{2, 6};
    QPoint m_textOffset{30, 4};
    QString m_defaultMask;
    std::function<bool(const QModelIndex &)> m_entryCheck;
    mutable QPointer<QWidget> m_editor;
};
