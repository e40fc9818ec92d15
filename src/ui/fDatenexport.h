#pragma once
// The export menu: the participants as a dBase table, a text file or an XML document, and the
// whole competition with its results as an XML document.

#include <QDialog>

class QPushButton;

class TfrmDatenexport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatenexport(QWidget *parent = nullptr);

    // Shows the menu modally; true when it was closed with "Schließen".
    bool execute();

    QPushButton *btnDBF = nullptr;
    QPushButton *btnTXT = nullptr;
    QPushButton *btnXMLTeilnehmer = nullptr;
    QPushButton *btnXMLWettkampf = nullptr;
    QPushButton *btnSchliessen = nullptr;

public Q_SLOTS:
    void DBFExport();
    // The participants the filter lets through, in the table's order, as the text file the text
    // import reads: windows-1252 when every letter fits, otherwise UTF-8 with a byte-order mark.
    void TXTExport();
    void XMLTeilnehmer();
    void XMLWettkampf();
};

extern TfrmDatenexport *frmDatenexport;
