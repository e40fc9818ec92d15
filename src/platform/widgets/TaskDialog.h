#pragma once
// The program's task dialog: caption, a large instruction line, HTML-like content (<b>, <i>,
// <br>, links opened through the desktop), an icon, common buttons and custom buttons that
// return 100, 101, ... . Buttons carry object names for tests: "btnCustom1", "btnCustom2", ...,
// "btnOk", "btnYes", "btnNo", "btnCancel", "btnRetry", "btnClose".

#include "platform/widgets/DialogTypes.h"

#include <QDialog>
#include <QList>

class QAbstractButton;
class QLabel;

namespace widgets {

class TaskDialog : public QDialog {
    Q_OBJECT
public:
    explicit TaskDialog(const ui::TaskDialogSpec &dialogRequest, QWidget *parent = nullptr);

    // Shows the dialog modally; the Result of the pressed button, ResultCancel when closed.
    int execute();
    int result() const { return m_result; }
    // The button that is the default (for tests).
    QAbstractButton *defaultButton() const { return m_default; }
    QLabel *contentLabel() const { return m_content; }

    // Picks the default result by the usual rule (the second, cancelling custom button
    // when there are two or more, unless the caller named one).
    static int defaultResultOf(const ui::TaskDialogSpec &dialogRequest);

protected:
    void reject() override;

private:
    void addButton(QAbstractButton *b, int result);
    int m_result = ui::ResultCancel;
    QList<QPair<QAbstractButton *, int>> m_buttons;
    QAbstractButton *m_default = nullptr;
    QLabel *m_content = nullptr;
};

} // namespace widgets
