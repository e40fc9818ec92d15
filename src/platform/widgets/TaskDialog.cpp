/*
 * Builds a modal message dialog from a ui::TaskDialogSpec. It has an optional icon, an instruction
 * line and rich-text content in a text column. Custom buttons appear either as command links in
 * that column or as push buttons in the bottom row, followed by the common buttons from kCommon
 * and an optional footer. Every button goes through addButton, which records its result in
 * m_buttons and ends the dialog with that result. The constructor then picks the default button
 * through defaultResultOf, and execute runs the modal loop and returns what the clicked button,
 * Escape or the close box stored.
 */
#include "platform/widgets/TaskDialog.h"

#include "platform/os/Shell.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace widgets {

namespace {
// One common button: its flag bit in commonButtons, the result it returns, its caption and its
// object name.
struct Common {
    int flag;
    int result;
    const char *text;
    const char *name;
};
// The order of this table is the order of the common buttons in the row. It is also the order in
// which defaultResultOf looks for a fallback default.
const Common kCommon[] = {
    {ui::ButtonOk, ui::ResultOk, "OK", "btnOk"},
    {ui::ButtonYes, ui::ResultYes, "&Ja", "btnYes"},
    {ui::ButtonNo, ui::ResultNo, "&Nein", "btnNo"},
    {ui::ButtonRetry, ui::ResultRetry, "&Wiederholen", "btnRetry"},
    {ui::ButtonCancel, ui::ResultCancel, "Abbrechen", "btnCancel"},
    {ui::ButtonClose, ui::ResultClose, "&Schließen", "btnClose"},
};

QString toHtml(const QString &content)
{
    // Plain line breaks in the content count as breaks, as in the messages of the program.
    QString c = content;
    // "\r\n" is replaced first so that it becomes a single break: "a\r\nb" gives "a<br>b", whereas
    // replacing '\n' and '\r' one at a time would give "a<br><br>b".
    c.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    c.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    c.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return c;
}
} // namespace

int TaskDialog::defaultResultOf(const ui::TaskDialogSpec &dialogRequest)
{
    // Precedence is an explicit result of 0 or above, then the custom buttons, then the first
    // common button in kCommon order, then ResultOk. For example, Yes|No without custom buttons
    // gives ResultYes, since Yes comes before No in kCommon.
    if (dialogRequest.defaultResult >= 0)
        return dialogRequest.defaultResult;
    if (dialogRequest.customButtons.size() >= 2)
        return ui::ResultCustom2;
    if (dialogRequest.customButtons.size() == 1)
        return ui::ResultCustom1;
    for (const Common &c : kCommon)
        if (dialogRequest.commonButtons & c.flag)
            return c.result;
    return ui::ResultOk;
}

TaskDialog::TaskDialog(const ui::TaskDialogSpec &dialogRequest, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TaskDialog"));
    setWindowTitle(dialogRequest.title.isEmpty() ? QApplication::applicationName()
                                                 : dialogRequest.title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);

    // SP_CustomBase serves as "no icon", so Icon::None leaves the top row without an icon label.
    QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
    switch (dialogRequest.icon) {
    case ui::Icon::Information: sp = QStyle::SP_MessageBoxInformation; break;
    case ui::Icon::Warning: sp = QStyle::SP_MessageBoxWarning; break;
    case ui::Icon::Error: sp = QStyle::SP_MessageBoxCritical; break;
    case ui::Icon::Question: sp = QStyle::SP_MessageBoxQuestion; break;
    case ui::Icon::Shield: sp = QStyle::SP_VistaShield; break;
    case ui::Icon::None: break;
    }
    if (sp != QStyle::SP_CustomBase) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("lbIcon"));
        QIcon ic = style()->standardIcon(sp, nullptr, this);
        // A style without a shield icon returns a null icon; the warning icon stands in so that a
        // shield request still shows an icon.
        if (ic.isNull() && dialogRequest.icon == ui::Icon::Shield)
            ic = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
        icon->setPixmap(ic.pixmap(32, 32));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon, 0, Qt::AlignTop);
    }

    auto *texts = new QVBoxLayout;
    top->addLayout(texts, 1);
    auto *instruction = new QLabel(dialogRequest.instruction, this);
    instruction->setObjectName(QStringLiteral("lbInstruction"));
    // Plain text, so angle brackets in the instruction show as typed; only the content and the
    // footer are read as rich text.
    instruction->setTextFormat(Qt::PlainText);
    instruction->setWordWrap(true);
    QFont f = instruction->font();
    f.setPointSizeF(f.pointSizeF() * 1.35);
    instruction->setFont(f);
    instruction->setStyleSheet(QStringLiteral("color: #003399;"));
    // Hidden when empty, so no blank gap sits above the content.
    instruction->setVisible(!dialogRequest.instruction.isEmpty());
    texts->addWidget(instruction);

    m_content = new QLabel(toHtml(dialogRequest.content), this);
    m_content->setObjectName(QStringLiteral("lbContent"));
    m_content->setTextFormat(Qt::RichText);
    m_content->setWordWrap(true);
    // The label does not open links itself; linkActivated hands each link to os::openUrlText
    // instead.
    m_content->setOpenExternalLinks(false);
    m_content->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_content->setMinimumWidth(360);
    m_content->setVisible(!dialogRequest.content.isEmpty());
    connect(m_content, &QLabel::linkActivated, this,
            [](const QString &link) { os::openUrlText(link); });
    texts->addWidget(m_content);

    // Custom buttons: command links below the text, or ordinary buttons in the button row.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (int i = 0; i < dialogRequest.customButtons.size(); ++i) {
        QAbstractButton *b = nullptr;
        if (dialogRequest.commandLinks) {
            auto *link = new QCommandLinkButton(dialogRequest.customButtons.at(i), this);
            texts->addWidget(link);
            b = link;
        } else {
            b = new QPushButton(dialogRequest.customButtons.at(i), this);
            row->addWidget(b);
        }
        b->setObjectName(QStringLiteral("btnCustom%1").arg(i + 1));
        // Custom button i returns ResultCustom1 + i, so the third one returns ResultCustom1 + 2.
        addButton(b, ui::ResultCustom1 + i);
    }
    for (const Common &c : kCommon) {
        if (!(dialogRequest.commonButtons & c.flag))
            continue;
        auto *b = new QPushButton(QString::fromUtf8(c.text), this);
        b->setObjectName(QString::fromLatin1(c.name));
        row->addWidget(b);
        addButton(b, c.result);
    }
    // Without any common or custom button the dialog still gets an OK button, so it can be closed
    // by a button.
    if (m_buttons.isEmpty() && dialogRequest.customButtons.isEmpty()) {
        auto *b = new QPushButton(QStringLiteral("OK"), this);
        b->setObjectName(QStringLiteral("btnOk"));
        row->addWidget(b);
        addButton(b, ui::ResultOk);
    }
    outer->addLayout(row);

    if (!dialogRequest.footer.isEmpty()) {
        auto *footer = new QLabel(toHtml(dialogRequest.footer), this);
        footer->setObjectName(QStringLiteral("lbFooter"));
        footer->setTextFormat(Qt::RichText);
        footer->setWordWrap(true);
        connect(footer, &QLabel::linkActivated, this,
                [](const QString &link) { os::openUrlText(link); });
        outer->addWidget(footer);
    }

    const int def = defaultResultOf(dialogRequest);
    // The first button whose result equals the chosen default wins; when none matches, the first
    // button added becomes the default.
    for (const auto &b : m_buttons)
        if (b.second == def) {
            m_default = b.first;
            break;
        }
    if (!m_default && !m_buttons.isEmpty())
        m_default = m_buttons.first().first;
    // Only the default button keeps autoDefault, so Enter presses it even while another push
    // button has focus.
    for (const auto &b : m_buttons)
        if (auto *pb = qobject_cast<QPushButton *>(b.first))
            pb->setAutoDefault(b.first == m_default);
    if (auto *pb = qobject_cast<QPushButton *>(m_default))
        pb->setDefault(true);
    if (m_default)
        m_default->setFocus();
    // The dialog takes the size its layout asks for and cannot be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TaskDialog::addButton(QAbstractButton *b, int result)
{
    m_buttons.append({b, result});
    // Only ResultCancel ends the loop as Rejected; every other button, custom ones included,
    // counts as Accepted.
    connect(b, &QAbstractButton::clicked, this, [this, result] {
        m_result = result;
        done(result == ui::ResultCancel ? QDialog::Rejected : QDialog::Accepted);
    });
}

void TaskDialog::reject()
{
    // Escape and the close box answer "cancel".
    m_result = ui::ResultCancel;
    QDialog::reject();
}

int TaskDialog::execute()
{
    // Each run starts with cancel as its answer; a button click or reject overwrites it before
    // exec returns.
    m_result = ui::ResultCancel;
    exec();
    return m_result;
}

} // namespace widgets
