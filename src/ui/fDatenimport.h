#pragma once
// The import menu: one button per way of bringing participants in (quick entry, exchange file,
// online registrations, dBase file, text file; the XML import is not offered).

#include <QDialog>

class QPushButton;

class TfrmDatenimport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatenimport(QWidget *parent = nullptr);

    // Shows the menu modally; true when it was closed with "Schließen".
    bool execute();

    QPushButton *btnSchnelleingabe = nullptr;
    QPushButton *btnAustauschdatei = nullptr;
    QPushButton *btnOnlineAnmeldungen = nullptr;
    QPushButton *btnXML = nullptr;
    QPushButton *btnDBF = nullptr;
    QPushButton *btnTXT = nullptr;
    QPushButton *btnSchliessen = nullptr;

public Q_SLOTS:
    void Schnelleingabe();
    void Austauschdatei();
    void OnlineAnmeldungen();
    void DBFImport();
    void TXTImport();
};

extern TfrmDatenimport *frmDatenimport;
