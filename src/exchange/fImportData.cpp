/*
 * Builds and runs the modal dBase participant import window. execute() resets the delete option,
 * enables it only when the competition table holds rows, forgets a remembered file that no longer
 * exists, and shows the dialog. DateiAuswahl picks the file and enables the read button. Einlesen
 * opens the file with dbfimport::DbfParticipants, imports it into dmData->tbDaten while the
 * controls are disabled and the progress bar runs, and then reports the counts it stored in
 * zInsert, zEdit and zFault. A failure in opening or importing is caught and held until the cursor
 * and controls are restored, and only then shown. ImportFileName and ImportDir keep their values
 * between calls, so a caller can set the file beforehand and read it back afterwards.
 */
#include "exchange/fImportData.h"

#include "exchange/DbfImport.h"
#include "frame/VLProg.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/TitleLabel.h"
#include "storage/Data.h"
#include "storage/ImportRun.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrmImportData *frmImportData = nullptr;

namespace {

const QString Caption = QStringLiteral("Datenimport aus dBase-Datei");

// The caption and the window messages are updated every so many records: often enough to see
// it move, seldom enough not to slow a large file down.
constexpr int ProgressStep = 50;

} // namespace

// Lays out the hint, step 1 (file button, file name, class choice, delete option), step 2 (read
// button), a hidden progress bar and the close button. The two step buttons are not auto-default,
// so Enter goes to Schließen, which is the default button.
TfrmImportData::TfrmImportData(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportData"));
    setWindowTitle(Caption);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("Datenimport dBase"), this));
    lbHinweis = new QLabel(
        QStringLiteral(
            "Hier können Sie Teilnehmerdaten aus Datendateien im dBase-Format (*.dbf) einlesen.\n\n"
            "1. Wählen Sie die dBase-Datei aus.\n"
            "2. Lesen Sie die Teilnehmerdaten mit \"Daten einlesen\" ein.\n\n"
            "Vorhandene Teilnehmer mit gleichem Namen und Vornamen werden aktualisiert, "
            "alle anderen neu eingefügt."),
        this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    lbHinweis->setWordWrap(true);
    layout->addWidget(lbHinweis);
    layout->addSpacing(8);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(2, 1);
    // Makes the bold step number that sits in column 0 beside each step's button.
    const auto step = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        return l;
    };
    btnDateiAuswahl = new QPushButton(QStringLiteral("DBF-Datei auswählen"), this);
    btnDateiAuswahl->setObjectName(QStringLiteral("btnDateiAuswahl"));
    btnDateiAuswahl->setAutoDefault(false);
    grid->addWidget(step(QStringLiteral("1.")), 0, 0);
    grid->addWidget(btnDateiAuswahl, 0, 1, 1, 2, Qt::AlignLeft);

    auto *lbDatei = new QLabel(QStringLiteral("Datei:"), this);
    lbDatei->setObjectName(QStringLiteral("lbDatei"));
    lbDateiname = new QLabel(this);
    lbDateiname->setObjectName(QStringLiteral("lbDateiname"));
    lbDateiname->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lbDatei, 1, 1);
    grid->addWidget(lbDateiname, 1, 2);

    auto *lbKlasse = new QLabel(QStringLiteral("Klasse:"), this);
    lbKlasse->setObjectName(QStringLiteral("lbKlasse"));
    cbKlasse = new QComboBox(this);
    cbKlasse->setObjectName(QStringLiteral("cbKlasse"));
    // The first entry stands for all classes; the chosen text is read when the import starts.
    cbKlasse->addItem(QStringLiteral("<alle>"));
    cbKlasse->setToolTip(QStringLiteral(
        "nur Schüler der angegebenen Klasse einlesen, oder <alle> für alle Klassen"));
    lbKlasse->setBuddy(cbKlasse);
    grid->addWidget(lbKlasse, 2, 1);
    grid->addWidget(cbKlasse, 2, 2, Qt::AlignLeft);

    cbLoeschen = new QCheckBox(QStringLiteral(" vorhandene Daten löschen"), this);
    cbLoeschen->setObjectName(QStringLiteral("cbLoeschen"));
    grid->addWidget(cbLoeschen, 3, 1, 1, 2);

    btnEinlesen = new QPushButton(QStringLiteral("Daten einlesen"), this);
    btnEinlesen->setObjectName(QStringLiteral("btnEinlesen"));
    btnEinlesen->setAutoDefault(false);
    grid->addWidget(step(QStringLiteral("2.")), 4, 0);
    grid->addWidget(btnEinlesen, 4, 1, 1, 2, Qt::AlignLeft);
    layout->addLayout(grid);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setVisible(false);
    // The bar keeps its room while hidden, so the window does not jump when it shows.
    QSizePolicy keep = ProgressBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ProgressBar->setSizePolicy(keep);
    layout->addSpacing(8);
    layout->addWidget(ProgressBar);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSchliessen = new QPushButton(QStringLiteral("&Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    btnSchliessen->setDefault(true);
    buttons->addWidget(btnSchliessen);
    layout->addLayout(buttons);

    connect(btnDateiAuswahl, &QPushButton::clicked, this, &TfrmImportData::DateiAuswahl);
    connect(btnEinlesen, &QPushButton::clicked, this, &TfrmImportData::Einlesen);
    // Only this button sets the flag, so closing with Escape or the title bar makes execute()
    // return false.
    connect(btnSchliessen, &QPushButton::clicked, this, [this] {
        m_closedWithButton = true;
        accept();
    });
    resize(560, 380);
}

bool TfrmImportData::execute()
{
    // Reset on each call so that an earlier close with the button does not count for this showing.
    m_closedWithButton = false;
    cbLoeschen->setChecked(false);
    // Deleting first is only offered when participants exist; with no open database the count is 0
    // and the box stays disabled.
    const int rows =
        dmData && dmData->DataBase.isOpen()
            ? dmData->DataBase
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(WettkampfdatenTable))
                  .toInt()
            : 0;
    cbLoeschen->setEnabled(rows > 0);
    // A remembered file that is gone is forgotten, so the read button stays off and the name label
    // is blank.
    if (!ImportFileName.isEmpty() && !QFileInfo(ImportFileName).isFile())
        ImportFileName.clear();
    btnEinlesen->setEnabled(!ImportFileName.isEmpty());
    // The folder of a kept file becomes the start folder of the next open dialog.
    if (!ImportFileName.isEmpty())
        ImportDir = QFileInfo(ImportFileName).absolutePath();
    showFileName();
    exec();
    // Puts the participant table back on its first record after the window closes, whatever was
    // done in it.
    if (dmData && dmData->tbDaten->Active())
        dmData->tbDaten->First();
    return m_closedWithButton;
}

void TfrmImportData::showFileName()
{
    lbDateiname->setText(QFileInfo(ImportFileName).fileName());
    lbDateiname->setToolTip(QDir::toNativeSeparators(ImportFileName));
}

void TfrmImportData::DateiAuswahl()
{
    // Disabled first, so after the dialog the button is on only when a file was actually chosen.
    btnEinlesen->setEnabled(false);
    const QString start =
        ImportDir.isEmpty() ? QStringLiteral("*.dbf") : ImportDir + QStringLiteral("/*.dbf");
    const QString file =
        ui::Ui().openFileName({QStringLiteral("Datenimport dBase-IV-Datei"), start,
                               QStringLiteral("dBase IV (*.dbf)"), QStringLiteral("dbf")});
    // Cancelling clears the chosen file, so the read button stays off until a file is picked
    // again.
    if (file.isEmpty()) {
        ImportFileName.clear();
    } else {
        ImportFileName = file;
        ImportDir = QFileInfo(file).absolutePath();
        btnEinlesen->setEnabled(true);
    }
    showFileName();
}

void TfrmImportData::Einlesen()
{
    // Taken when the import starts; no step uses it yet.
    const QString klasse = cbKlasse->currentText();
    Q_UNUSED(klasse);
    bool emptyFirst = false;
    // Deleting needs both the ticked box and a yes to the question; a no imports without deleting
    // anything.
    if (cbLoeschen->isChecked()) {
        ui::Ui().beep();
        emptyFirst = ui::Ui().askYesNo(
            Prog->PName, QStringLiteral("Möchten Sie alle bereits vorhandenen Daten vor "
                                        "dem Einlesen wirklich löschen?"));
    }
    // A name that is no regular file is refused by the read below, with the reason.
    if (!Prog->DBOpen || !dmData->tbDaten->Active() || ImportFileName.isEmpty())
        return;

    // Zeroed before any step that can fail, so a failed run leaves 0, 0 and 0 rather than the
    // counts of the previous run.
    zInsert = zEdit = zFault = 0;
    // A message waits until the hourglass and the progress bar are gone.
    const auto reportFailure = [](std::exception_ptr failure, const QString &instruction) {
        try {
            // Rethrown inside a try so that showCurrentError runs while the held exception is the
            // current one.
            std::rethrow_exception(failure);
        } catch (...) {
            ui::showCurrentError(instruction);
        }
    };
    std::exception_ptr failure;
    std::unique_ptr<dbfimport::DbfParticipants> file;
    {
        // The wait cursor covers only opening the file; the guard restores it even when the
        // constructor throws, before the message appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            file = std::make_unique<dbfimport::DbfParticipants>(ImportFileName);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        reportFailure(failure, QStringLiteral("Datenbank konnte nicht geöffnet werden."));
        return;
    }

    dbfimport::Result result;
    {
        // All controls are off during the run, so neither a close nor a second import can start
        // while the table is being written.
        const QList<QWidget *> controls = {btnDateiAuswahl, btnEinlesen, btnSchliessen, cbLoeschen,
                                           cbKlasse};
        for (QWidget *w : controls)
            w->setEnabled(false);
        // qMax keeps the range at least 0 to 1, so a file without records does not give a 0 to 0
        // range, which QProgressBar shows as a busy indicator.
        ProgressBar->setRange(0, qMax(1, file->count()));
        ProgressBar->setValue(0);
        ProgressBar->setVisible(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Runs when the block ends, after success or an exception; the delete box is decided again
        // from the record count the table has after the import.
        const auto restore = qScopeGuard([&] {
            QApplication::restoreOverrideCursor();
            ProgressBar->setVisible(false);
            setWindowTitle(Caption);
            for (QWidget *w : controls)
                w->setEnabled(true);
            cbLoeschen->setEnabled(dmData->tbDaten->RecordCount() > 0);
        });
        try {
            result = file->importInto(
                *dmData->tbDaten, emptyFirst, [this](int done, const QString &name) {
                    // For example with 120 records the bar and caption change at 50 and 100 only.
                    if (done % ProgressStep != 0)
                        return;
                    ProgressBar->setValue(done);
                    setWindowTitle(name);
                    // Paints only: a click now would start a second import into the open transaction.
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                });
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        reportFailure(
            failure,
            QStringLiteral("Der Datenimport wurde abgebrochen. Es wurden keine Daten eingelesen."));
        return;
    }
    // Kept in the public counters so they can still be read after the window has closed.
    zInsert = unsigned(result.inserted);
    zEdit = unsigned(result.updated);
    zFault = unsigned(result.skipped);
    // The buffers are flushed and the table rewound before the result message is shown.
    dmData->DBFlushBuffers();
    dmData->tbDaten->First();
    ui::Ui().beep();
    // The message is the inserted and updated counts, the number of skipped records, and the note
    // on the refused records.
    ui::Ui().message(importrun::countsMessage(int(zInsert), int(zEdit)) + QString::number(zFault)
                     + QStringLiteral("  unbrauchbare Datensätze ausgelassen\r\n")
                     + importrun::refusalNote(result.refused, false));
}
