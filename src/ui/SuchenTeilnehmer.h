#pragma once
// Finds a participant by start number or by the beginning of the family name while the user
// types; execute() returns the chosen start number or -1.

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace db {
class Query;
}

class TfrmSuchenTeilnehmer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSuchenTeilnehmer(QWidget *parent = nullptr);
    ~TfrmSuchenTeilnehmer() override;

    int execute();

    int FAuswahlID = -1;

    QLineEdit *edSuche = nullptr;
    QTableWidget *dbgAuswahl = nullptr;
    QLabel *lbStartnummer = nullptr;
    QLabel *lbName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;

public Q_SLOTS:
    void Search();

protected:
    void done(int result) override;

private:
    void clearChoice();
    void takeRow(int row);

    std::unique_ptr<db::Query> QYAuswahl;
};
