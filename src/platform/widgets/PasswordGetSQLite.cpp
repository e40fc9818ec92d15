/*
 * Builds the password prompt for a file and runs it. The constructor stacks header, title, file
 * name, explanation and masked field above a right-aligned row of "Weiter" and "Abbrechen", which
 * are wired to accept and reject. execute() then fills in the caption and file name, locks the
 * size, centres the dialog and returns either the typed text or the marker "***Cancel***".
 */
#include "platform/widgets/PasswordGetSQLite.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace widgets {

TfrmVLPasswordGetSQLite::TfrmVLPasswordGetSQLite(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLPasswordGetSQLite"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    lbHeader = new QLabel(QStringLiteral(" Datei öffnen "), this);
    lbHeader->setObjectName(QStringLiteral("lbHeader"));
    lbHeader->setStyleSheet(QStringLiteral(
        "background: palette(highlight); color: palette(highlighted-text); padding: 4px;"));
    lbTitle = new QLabel(QStringLiteral("Dateikennwort"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont tf = lbTitle->font();
    tf.setBold(true);
    // The title is 1.2 times the default size, so 10 pt becomes 12 pt.
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    lbTitle->setFont(tf);
    lbFileName = new QLabel(this);
    lbFileName->setObjectName(QStringLiteral("lbFileName"));
    lbFileName->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lbInfo = new QLabel(
        QStringLiteral("Zum Öffnen dieser Datei wird das Dateikennwort benötigt, das beim "
                       "Speichern der Datei vergeben wurde."),
        this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    btnWeiter = new QPushButton(QStringLiteral("Weiter"), this);
    btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
    // As the default button, "Weiter" also accepts when Enter is pressed in the password field.
    btnWeiter->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    lay->addWidget(lbHeader);
    lay->addWidget(lbTitle);
    lay->addWidget(lbFileName);
    lay->addWidget(lbInfo);
    lay->addWidget(edPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnAbbrechen);
    lay->addLayout(buttons);
    connect(btnWeiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    setFixedWidth(380);
}

QString TfrmVLPasswordGetSQLite::execute(const QString &programName, const QString &fileName)
{
    FProgramName = programName;
    FFileName = fileName;
    setWindowTitle(programName);
    // Only the last path component is shown: "/data/kunden.db" becomes "kunden.db".
    lbFileName->setText(QFileInfo(fileName).fileName());
    adjustSize();
    // The size is fitted once to the actual file name and then locked, so the dialog cannot be
    // resized while it is open.
    setFixedSize(size());
    QWidget *main = nullptr;
    // There is no break, so of several visible main windows the last one in the list is used.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow"))
            main = w;
    const QRect area =
        main ? main->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    edPassword->setFocus();
    if (exec() == QDialog::Accepted)
        return edPassword->text();
    // Returned for "Abbrechen", Escape or closing the window; an empty entry accepted with
    // "Weiter" comes back as an empty string instead.
    return QStringLiteral("***Cancel***");
}

} // namespace widgets
