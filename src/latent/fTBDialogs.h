#pragma once
// The text-module code dialog and edit dialog of TextModuleStore.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Textbaustein einfügen": one code or several joined by "+".
class TfrmTBNummer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBNummer(QWidget *parent = nullptr);
    bool execute();
    // The typed codes with empty parts left out ("3++5+" gives "3+5").
    QString code() const;

    QLineEdit *edTBCode = nullptr;
    QLabel *lbSammlungID = nullptr;
    QLabel *lbHinweis = nullptr;
    QPushButton *btnOK = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateOK();
};

// "Textbaustein bearbeiten": creates, changes or copies the store's working record.
class TfrmTBEditEx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBEditEx(QWidget *parent = nullptr);
    // aTBID < 0 a new module, -99 a copy (the code starts empty); true when saved.
    bool Execute(int aTBID, bool OnlyTextChange);

    int FTBID = -1;
    QLineEdit *edCode = nullptr;
    QPlainTextEdit *edText = nullptr;
    QLineEdit *edSammlungID = nullptr;
    QComboBox *cbBereich = nullptr;
    QComboBox *cbTBWertung = nullptr;
    QSpinBox *eFontSize = nullptr;
    QLabel *lbGruppe = nullptr;
    QPushButton *btnSpeichern = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    QPushButton *btnVariable = nullptr;
    QMenu *pmVariablen = nullptr;

private:
    void save();
    void updateSave();
    void insertVariable(const QString &token);
    void setFontSize(int size);
};

// "Textbausteine auswählen": ticks one or several modules of the current collection.
class TfrmTBSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBSelect(QWidget *parent = nullptr);
    ~TfrmTBSelect() override;
    bool execute();
    // The codes of the ticked rows in list order joined by "+"; their texts go to the recent list.
    QString GetTBCode();
    void fill();

    QString aTBCode;
    QTableWidget *sgTB = nullptr;
    QComboBox *cbBereich = nullptr;
    QComboBox *cbTBWertung = nullptr;
    QLabel *lbBereich = nullptr;
    QPushButton *lbSammlungID = nullptr;
    QPushButton *btnUebernehmen = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeRow(int row);
    void chooseRating(int level);
};

// The code accepted by the edit dialog's code field: digits, letters, "_" and the umlauts.
bool isTBCodeChar(QChar c);

// A module listed as "[Textblock]" + its code: a formatted text the lists cannot show.
bool IsTextBlock(const QString &format, const QString &text);

// The collection choice (the store's collections, "1" first when missing, the current one
// selected) and the area choice ("<alle>" and the store's areas, the current one selected).
void FillTBChoices(QComboBox *sammlung, QComboBox *bereich);
