/*
 * Declares the Qt implementation of every UiServices member; when no other services are installed,
 * Ui() hands out a single static instance of it.
 */
#pragma once
#include "platform/ui/UiServices.h"

namespace ui {

// The real dialogs of the program.
class QtUiServices : public UiServices {
public:
    void message(const QString &text, const QString &title = QString()) override;
    int taskDialog(const TaskDialogSpec &dialogRequest) override;
    bool askYesNo(const QString &title, const QString &text) override;
    int askYesNoCancel(const QString &title, const QString &text) override;
    std::optional<QString> promptText(const QString &title, const QString &label,
                                      const QString &initial) override;
    // Chooses the dialog by request.kind; for Generic, the caption is only the window title, and
    // heading and explanation form the prompt.
    std::optional<QString> promptPassword(const PasswordRequest &request) override;
    QString openFileName(const FileDialogSpec &dialogRequest) override;
    QStringList openFileNames(const FileDialogSpec &dialogRequest) override;
    QString saveFileName(const FileDialogSpec &dialogRequest) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    std::optional<QColor> chooseColor(const QString &title, const QColor &initial) override;
    void beep() override;
    void playSound(const QString &name, bool loop = false) override;
};

} // namespace ui
