#pragma once
// A UiServices that records every call and answers from a script, so tests check the exact
// texts the program shows without any window appearing.

#include "platform/ui/UiServices.h"

#include <QList>
#include <QVariant>

#include <functional>

namespace testsupport {

struct UiCall {
    QString kind; // "message", "task", "yesno", "yesnocancel", "text", "password",
                  // "open", "opens", "save", "folder", "color", "beep", "sound"
    QString title;
    QString instruction; // task dialogs; the text of messages and questions; the label of prompts
    QString content;
    ui::Icon icon = ui::Icon::None;
    QStringList buttons; // custom buttons of a task dialog
    int commonButtons = 0;
    int defaultResult = -1; // the default button of a task dialog, as TaskDialog picks it
    ui::PasswordRequest password;
    QString sound;             // sound name
    bool waitBoxShown = false; // the program's wait box was on screen when this was shown
    bool splashShown = false;  // the start's splash window was on screen when this was shown
};

class ScriptedUi : public ui::UiServices {
public:
    ScriptedUi();           // installs itself
    ~ScriptedUi() override; // restores the default services

    // Answers, consumed in order. Types: int (task dialog, yes/no/cancel), bool (yes/no),
    // QString (text, password, file and folder dialogs), QColor (colour dialog; the colour
    // dialog's instruction is the initial colour's name); a null QVariant = cancel.
    void answer(const QVariant &value) { m_answers.append(value); }
    void answers(const QVariantList &values) { m_answers.append(values); }
    int pendingAnswers() const { return m_answers.size(); }

    QList<UiCall> calls;
    // Runs as each call is recorded, before it is answered: a test notes there what the window
    // behind the dialog showed at that moment.
    std::function<void(const UiCall &)> onCall;
    void clear()
    {
        calls.clear();
        m_answers.clear();
    }
    // Calls of one kind.
    QList<UiCall> callsOf(const QString &kind) const;
    const UiCall *last(const QString &kind) const;

    void message(const QString &text, const QString &title = QString()) override;
    int taskDialog(const ui::TaskDialogSpec &dialogRequest) override;
    bool askYesNo(const QString &title, const QString &text) override;
    int askYesNoCancel(const QString &title, const QString &text) override;
    std::optional<QString> promptText(const QString &title, const QString &label,
                                      const QString &initial) override;
    std::optional<QString> promptPassword(const ui::PasswordRequest &request) override;
    QString openFileName(const ui::FileDialogSpec &dialogRequest) override;
    QStringList openFileNames(const ui::FileDialogSpec &dialogRequest) override;
    QString saveFileName(const ui::FileDialogSpec &dialogRequest) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    std::optional<QColor> chooseColor(const QString &title, const QColor &initial) override;
    void beep() override;
    void playSound(const QString &name, bool loop = false) override;

private:
    // Appends the call, noting whether the wait box or the splash was on screen.
    void record(UiCall c);
    QVariant take(); // next answer, or an invalid QVariant when the script ran out
    QVariantList m_answers;
};

} // namespace testsupport
