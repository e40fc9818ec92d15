/*
 * Implements every UI service by recording a UiCall that describes the request and, where a result
 * is needed, taking the next scripted answer. record notes visible wait-box or splash windows,
 * appends the call and runs onCall before any answer is taken. take yields an invalid QVariant
 * once the script is used up, and each method then falls back on its own default. Construction
 * registers the object with ui::setUiServices, and destruction sets the services back to null.
 */
#include "support/ScriptedUi.h"

#include "platform/widgets/TaskDialog.h"

#include <QApplication>
#include <QWidget>

namespace testsupport {

ScriptedUi::ScriptedUi()
{
    ui::setUiServices(this);
}

ScriptedUi::~ScriptedUi()
{
    ui::setUiServices(nullptr);
}

QList<UiCall> ScriptedUi::callsOf(const QString &kind) const
{
    QList<UiCall> r;
    for (const auto &c : calls)
        if (c.kind == kind)
            r.append(c);
    return r;
}

const UiCall *ScriptedUi::last(const QString &kind) const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

void ScriptedUi::record(UiCall c)
{
    // The wait box and the splash are top-level windows of their own; found by their names, so
    // that the support library needs nothing of the frame.
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        // Hidden windows do not count, so a wait box that was closed earlier is not reported.
        if (!w->isVisible())
            continue;
        if (w->objectName() == QLatin1String("frmVLWaitInfo"))
            c.waitBoxShown = true;
        if (w->objectName() == QLatin1String("VLSplashFRM"))
            c.splashShown = true;
    }
    // The callback gets the stored element, so it sees the same call that later shows up in calls.
    calls.append(c);
    if (onCall)
        onCall(calls.last());
}

QVariant ScriptedUi::take()
{
    if (m_answers.isEmpty())
        return QVariant();
    return m_answers.takeFirst();
}

void ScriptedUi::message(const QString &text, const QString &title)
{
    UiCall c;
    c.kind = QStringLiteral("message");
    c.title = title;
    c.instruction = text;
    record(c);
}

int ScriptedUi::taskDialog(const ui::TaskDialogSpec &dialogRequest)
{
    UiCall c;
    c.kind = QStringLiteral("task");
    c.title = dialogRequest.title;
    c.instruction = dialogRequest.instruction;
    c.content = dialogRequest.content;
    c.icon = dialogRequest.icon;
    c.buttons = dialogRequest.customButtons;
    c.commonButtons = dialogRequest.commonButtons;
    // Records the default button as TaskDialog would pick it; the returned result uses the
    // fallback chain below.
    c.defaultResult = widgets::TaskDialog::defaultResultOf(dialogRequest);
    record(c);
    const QVariant a = take();
    if (a.isValid())
        return a.toInt();
    // Without a script the dialog answers with its default button.
    if (dialogRequest.defaultResult >= 0)
        return dialogRequest.defaultResult;
    if (dialogRequest.customButtons.size() >= 2)
        return ui::ResultCustom2;
    if (dialogRequest.customButtons.size() == 1)
        return ui::ResultCustom1;
    if (dialogRequest.commonButtons & ui::ButtonOk)
        return ui::ResultOk;
    if (dialogRequest.commonButtons & ui::ButtonYes)
        return ui::ResultYes;
    return ui::ResultCancel;
}

bool ScriptedUi::askYesNo(const QString &title, const QString &text)
{
    UiCall c;
    c.kind = QStringLiteral("yesno");
    c.title = title;
    c.instruction = text;
    record(c);
    const QVariant a = take();
    if (!a.isValid())
        return false;
    // An int answer counts as yes only when it equals ResultYes; any other int, ResultNo included,
    // gives false. Other types go through toBool.
    if (a.typeId() == QMetaType::Int)
        return a.toInt() == ui::ResultYes;
    return a.toBool();
}

int ScriptedUi::askYesNoCancel(const QString &title, const QString &text)
{
    UiCall c;
    c.kind = QStringLiteral("yesnocancel");
    c.title = title;
    c.instruction = text;
    record(c);
    const QVariant a = take();
    // With no answer left, the question counts as cancelled.
    return a.isValid() ? a.toInt() : int(ui::ResultCancel);
}

std::optional<QString> ScriptedUi::promptText(const QString &title, const QString &label,
                                              const QString &initial)
{
    UiCall c;
    c.kind = QStringLiteral("text");
    c.title = title;
    c.instruction = label;
    c.content = initial;
    record(c);
    const QVariant a = take();
    // An empty QVariant cancels; any other answer is returned through toString.
    if (!a.isValid() || a.isNull())
        return std::nullopt;
    return a.toString();
}

std::optional<QString> ScriptedUi::promptPassword(const ui::PasswordRequest &request)
{
    UiCall c;
    c.kind = QStringLiteral("password");
    c.title = request.caption;
    c.instruction = request.heading;
    c.content = request.explanation;
    c.password = request;
    record(c);
    const QVariant a = take();
    if (!a.isValid() || a.isNull())
        return std::nullopt;
    return a.toString();
}

// File dialogs store the start directory in instruction and the filter in content.
static UiCall fileCall(const char *kind, const ui::FileDialogSpec &dialogRequest)
{
    UiCall c;
    c.kind = QString::fromLatin1(kind);
    c.title = dialogRequest.title;
    c.instruction = dialogRequest.directory;
    c.content = dialogRequest.filter;
    return c;
}

QString ScriptedUi::openFileName(const ui::FileDialogSpec &dialogRequest)
{
    record(fileCall("open", dialogRequest));
    return take().toString();
}

QStringList ScriptedUi::openFileNames(const ui::FileDialogSpec &dialogRequest)
{
    record(fileCall("opens", dialogRequest));
    const QVariant a = take();
    // A QStringList answer is returned as it is; a single string becomes a one-item list, and an
    // empty or missing answer gives no files.
    if (a.typeId() == QMetaType::QStringList)
        return a.toStringList();
    return a.toString().isEmpty() ? QStringList() : QStringList{a.toString()};
}

QString ScriptedUi::saveFileName(const ui::FileDialogSpec &dialogRequest)
{
    record(fileCall("save", dialogRequest));
    return take().toString();
}

QString ScriptedUi::chooseFolder(const QString &title, const QString &startFolder)
{
    UiCall c;
    c.kind = QStringLiteral("folder");
    c.title = title;
    c.instruction = startFolder;
    record(c);
    return take().toString();
}

std::optional<QColor> ScriptedUi::chooseColor(const QString &title, const QColor &initial)
{
    UiCall c;
    c.kind = QStringLiteral("color");
    c.title = title;
    // The initial colour is recorded by name, or empty when it is invalid.
    c.instruction = initial.isValid() ? initial.name() : QString();
    record(c);
    const QVariant a = take();
    // An answer that does not yield a valid QColor counts as cancelled.
    if (!a.isValid() || !a.value<QColor>().isValid())
        return std::nullopt;
    return a.value<QColor>();
}

void ScriptedUi::beep()
{
    UiCall c;
    c.kind = QStringLiteral("beep");
    record(c);
}

void ScriptedUi::playSound(const QString &name, bool)
{
    UiCall c;
    c.kind = QStringLiteral("sound");
    c.sound = name;
    record(c);
}

} // namespace testsupport
