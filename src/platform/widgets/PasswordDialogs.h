#pragma once
// The three password windows of the frame: the general password prompt, the database password
// prompt and the new-password dialog. Each runs modally through execute().

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

namespace widgets {

// "Bitte Kennwort eingeben": heading lbTitel, explanation lbText, field ePW, button "&OK".
class TfrmVLGetKennwort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLGetKennwort(QWidget *parent = nullptr);
    // Heading := aTitel; explanation := aText unless empty. The entry on "&OK", else empty.
    QString execute(const QString &aTitel, const QString &aText);
    bool wasAccepted() const { return m_accepted; }

    QLabel *lbTitel;
    QLabel *lbText;
    QLineEdit *ePW;
    QPushButton *btnOK;

private:
    bool m_accepted = false;
};

// Database password: caption = program name, "Datenbank: <name>", "Weiter"/"Abbrechen".
class TfrmVLPasswordGetDB : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLPasswordGetDB(QWidget *parent = nullptr);
    QString execute();
    bool wasAccepted() const { return m_accepted; }

    QString FProgramName;
    QString FDataBaseName;

    QLabel *lbHeading;
    QGroupBox *gbDatenbank;
    QLabel *lbInfo;
    QLabel *lbDataBase;
    QLineEdit *edPassword;
    QPushButton *btnWeiter;
    QPushButton *btnAbbrechen;

private:
    bool m_accepted = false;
};

// New password with confirmation; "Speichern" only when both fields agree and are not empty.
class TfrmVLKennwortChange : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLKennwortChange(QWidget *parent = nullptr);
    // The caller sets lbTitle and lbDataBase first.
    QString execute();
    bool wasAccepted() const { return m_accepted; }

    QString FProgramName;
    QString FDataBaseName;

    QLabel *lbTitle;
    QLabel *lbDataBase;
    QGroupBox *gbKennwort;
    QLineEdit *edPassword;
    QLineEdit *edPasswordWDH;
    QPushButton *btnSpeichern;
    QPushButton *btnAbbrechen;

private:
    void updateSave();
    bool m_accepted = false;
};

// Sets, changes or (both fields empty) removes a database password: caption "Kennwort ändern",
// "&OK" only while both fields agree, also when both are empty; "Abbrechen" is the default.
class TfrmVLPasswordSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLPasswordSet(QWidget *parent = nullptr);
    // True on "&OK"; the new password is then in password() (empty = none).
    bool execute();
    QString password() const;

    QLineEdit *edPassword;
    QLineEdit *edPasswordWDH;
    QPushButton *btnOK;
    QPushButton *btnAbbrechen;

private:
    void updateOK();
};

} // namespace widgets
