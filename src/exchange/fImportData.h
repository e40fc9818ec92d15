#pragma once
// The dBase IV participant import window: the user picks a dBase file, may have the existing
// participants deleted first, and reads the file in; the window then tells how many records were
// inserted, updated and left out, and which were left out and why. The import menu hands it the
// last import file and takes the file name back.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TfrmImportData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportData(QWidget *parent = nullptr);

    // Shows the window modally; true when it was closed with "Schließen".
    bool execute();

    QString ImportFileName; // the dBase file to read (full path)
    QString ImportDir;      // its folder, where the open dialog starts
    // Records inserted, updated and left out in the last run.
    unsigned zInsert = 0;
    unsigned zEdit = 0;
    unsigned zFault = 0;

    QLabel *lbHinweis = nullptr;
    QPushButton *btnDateiAuswahl = nullptr;
    QLabel *lbDateiname = nullptr;
    QComboBox *cbKlasse = nullptr;
    QCheckBox *cbLoeschen = nullptr;
    QPushButton *btnEinlesen = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnSchliessen = nullptr;

public Q_SLOTS:
    void DateiAuswahl();
    void Einlesen();

private:
    void showFileName();
    bool m_closedWithButton = false;
};

extern TfrmImportData *frmImportData;
