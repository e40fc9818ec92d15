#include "platform/ui/QtUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

void QtUiServices::message(const QString &text, const QString &title)
{
    QMessageBox::information(QApplication::activeWindow(),
                             title.isEmpty() ? QApplication::applicationName() : title, text);
}

int QtUiServices::taskDialog(const TaskDialogSpec &spec)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(spec.title);
    box.setText(QStringLiteral("<b>%1</b>").arg(spec.instruction.toHtmlEscaped()));
    box.setInformativeText(spec.content);
    switch (spec.icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning:
    case Icon::Shield: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: break;
    }
    QList<QPair<QAbstractButton *, int>> buttons;
    for (int i = 0; i < spec.customButtons.size(); ++i)
        buttons.append({box.addButton(spec.customButtons.at(i), QMessageBox::AcceptRole),
                        ResultCustom1 + i});
    const QPair<int, QMessageBox::StandardButton> common[] = {
        {ButtonOk, QMessageBox::Ok},       {ButtonYes, QMessageBox::Yes},
        {ButtonNo, QMessageBox::No},       {ButtonCancel, QMessageBox::Cancel},
        {ButtonRetry, QMessageBox::Retry}, {ButtonClose, QMessageBox::Close}};
    const int results[] = {ResultOk, ResultYes, ResultNo, ResultCancel, ResultRetry, ResultClose};
    for (int i = 0; i < 6; ++i)
        if (spec.commonButtons & common[i].first)
            buttons.append({box.addButton(common[i].second), results[i]});
    box.exec();
    for (const auto &b : buttons)
        if (b.first == box.clickedButton())
            return b.second;
    return ResultCancel;
}

bool QtUiServices::askYesNo(const QString &title, const QString &text)
{
    return QMessageBox::question(QApplication::activeWindow(), title, text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int QtUiServices::askYesNoCancel(const QString &title, const QString &text)
{
    const auto r = QMessageBox::question(QApplication::activeWindow(), title, text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return r == QMessageBox::Yes ? ResultYes : r == QMessageBox::No ? ResultNo : ResultCancel;
}

std::optional<QString> QtUiServices::promptText(const QString &title, const QString &label,
                                                const QString &initial)
{
    bool ok = false;
    const QString s = QInputDialog::getText(QApplication::activeWindow(), title, label,
                                            QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return s;
}

std::optional<QString> QtUiServices::promptPassword(const PasswordRequest &request)
{
    bool ok = false;
    const QString s = QInputDialog::getText(QApplication::activeWindow(), request.caption,
                                            request.heading, QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return s;
}

QString QtUiServices::openFileName(const FileDialogSpec &spec)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), spec.title, spec.directory,
                                        spec.filter);
}

QStringList QtUiServices::openFileNames(const FileDialogSpec &spec)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), spec.title, spec.directory,
                                         spec.filter);
}

QString QtUiServices::saveFileName(const FileDialogSpec &spec)
{
    QFileDialog dlg(QApplication::activeWindow(), spec.title, spec.directory, spec.filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    if (!spec.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(spec.defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QString QtUiServices::chooseFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startFolder);
}

void QtUiServices::beep()
{
    QApplication::beep();
}

void QtUiServices::playSound(const QString &, bool)
{
}

} // namespace ui
