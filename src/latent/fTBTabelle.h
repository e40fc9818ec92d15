/*
 * Declares four QDialog subclasses, each with an execute method that returns a bool, and keeps
 * their widgets and result values in public members that callers can read directly. Every widget
 * pointer starts as nullptr, and every int, QString and bool starts as 0, empty or false until the
 * dialog's code sets it. TfrmTBTabelle also declares an event filter, a flag for Ctrl on the
 * delete button's release, and private handlers for its actions.
 */
#pragma once
// The text-module table editor and its rename, export and import dialogs.

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
namespace widgets {
class PanelStatusBar;
}

// Other code can reach the table, combo boxes, buttons, actions, menus and status bar through
// these public pointers, so it must not use them while they are still nullptr.
class TfrmTBTabelle : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBTabelle(QWidget *parent = nullptr);
    // False; the window is closed through "Beenden" or its frame.
    bool execute();

    void refresh();
    void fillChoices();

    // Starts at 0 and keeps that value until the dialog's code assigns another.
    int FTBID = 0;
    QString FMusterbausteindatei;
    QTableWidget *sgTB = nullptr;
    QComboBox *cbSammlung = nullptr;
    QComboBox *cbBereich = nullptr;
    QComboBox *cbTBWertung = nullptr;
    QLabel *lbBereich = nullptr;
    QPushButton *btnNeu = nullptr, *btnBearbeiten = nullptr, *btnKopieren = nullptr,
                *btnLoeschen = nullptr, *btnMarkieren = nullptr, *btnDrucken = nullptr;
    QAction *acNeu = nullptr, *acBearbeiten = nullptr, *acKopieren = nullptr, *acLoeschen = nullptr;
    QAction *acImport = nullptr, *acImportDatei = nullptr, *acMuster = nullptr,
            *acDrucken = nullptr;
    QAction *acBereichLoeschen = nullptr;
    QMenu *mnLoeschen = nullptr, *mnBearbeiten = nullptr, *mnImport = nullptr;
    widgets::PanelStatusBar *sbStatus = nullptr;

protected:
    // An object's events pass through this override only after the filter is installed on that
    // object, and returning true stops the event there.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool selectRow();
    void takeSelection();
    void neu();
    void bearbeiten(bool copy);
    void loeschen(bool ask);
    void markieren();
    void importDatei();
    void schnelleingabe();
    void verschieben();
    void sammlungLoeschen();
    void bereichLoeschen();
    void markierteLoeschen();
    void drucken();
    void afterEdit(bool saved);
    bool guarded() const;
    // Ctrl was held when the delete button was released.
    bool m_ctrlRelease = false;
};

class TfrmBereichRename : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBereichRename(QWidget *parent = nullptr);
    bool execute(const QString &ABezeichnungAlt);
    QString BezeichnungAlt, BezeichnungNeu;
    QComboBox *cbAlt = nullptr;
    QLineEdit *edNeu = nullptr;
    QPushButton *btnOK = nullptr;

private:
    void update();
};

class TfrmDLGTBExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGTBExport(QWidget *parent = nullptr);
    bool execute(const QString &AFachbereich);
    // These results keep their defaults (0, empty, false) until the dialog writes them.
    int SammlungID = 0;
    QString Fachbereich, ExportFile;
    int Wertungsstufe = 0;
    bool NurMarkierte = false;
    QComboBox *cbSammlung = nullptr, *cbFachbereich = nullptr, *cbWertung = nullptr;
    QCheckBox *cbNurMarkierte = nullptr;

private:
    int chosenSammlung() const;
    void speichern();
};

class TfrmDLGTBImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGTBImport(QWidget *parent = nullptr);
    bool execute(const QString &AFile);
    // Both results keep their defaults (empty, 0) until the dialog writes them.
    QString AImportFile;
    int Wertungsstufe = 0;
    QLabel *lbDatei = nullptr;
    QLineEdit *eBausteinsammlungID = nullptr;
    QComboBox *cbFachbereich = nullptr;
    QCheckBox *cbDeleteEigeneBausteine = nullptr;
};
