#pragma once
// The prompt for the password of an encrypted SQLite file: header " Datei öffnen ", title
// "Dateikennwort", the file name in red bold, a masked field, "Weiter" and "Abbrechen".

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace widgets {

class TfrmVLPasswordGetSQLite : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLPasswordGetSQLite(QWidget *parent = nullptr);
    // The typed password on "Weiter", "***Cancel***" on any other close.
    QString execute(const QString &programName, const QString &fileName);

    QString FProgramName;
    QString FFileName;

    QLabel *lbHeader;
    QLabel *lbTitle;
    QLabel *lbFileName;
    QLabel *lbInfo;
    QLineEdit *edPassword;
    QPushButton *btnWeiter;
    QPushButton *btnAbbrechen;
};

} // namespace widgets
