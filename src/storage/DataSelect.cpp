// Choosing the competition to work with: the selection dialog, then the chosen database opens.

#include "frame/VLProg.h"
#include "platform/ui/UiServices.h"
#include "storage/DBSelect.h"
#include "storage/Data.h"

#include <QApplication>
#include <QDir>

#include <memory>

void TdmData::DBSelect()
{
    if (!QDir(Prog->DataDir()).exists()) {
        ui::Ui().message(QStringLiteral("Der ausgewählte Datenordner ist nicht vorhanden.\n\n"
                                        "Kontrollieren Sie die Einstellungen unter \"")
                         + QStringLiteral("Datei>Datensicherung>Speichern>Datenordner")
                         + QStringLiteral("\""));
        return;
    }
    auto dlg = std::make_unique<TfrmDBSelect>(QApplication::activeWindow());
    dlg->FaDir = Prog->DataDir();
    if (dlg->execute()) {
        DBClose();
        // The password typed for the previous database must not be tried on the next one.
        Prog->Password.clear();
        Prog->SetAFileName(dlg->FaDBName);
        DBOpen(false);
    }
}
