#pragma once
// Quick entry of text modules in a grid, typed or pasted from a spreadsheet.

#include <QDialog>
#include <QString>

class QTableWidget;

// Turns square-bracket variables of other programs into the store's placeholders.
QString ConvertBracketVariables(const QString &text);

class TfrmTBImportTabelle : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBImportTabelle(QWidget *parent = nullptr);
    // Always false: the modules are taken over while the window is open.
    bool Execute();

    // Pastes a spreadsheet's table at the current cell and converts the text column.
    void PasteText(const QString &text);
    // Takes the rows with code and text into the current collection; the number taken.
    int TakeOver();

    QTableWidget *sgTB = nullptr;
    QString NewCode;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resolveRoles();
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &value);
    void cellEdited(int row, int column);
    void pasteFromClipboard();
    void uebernehmen();
    void areaForAll();
    void help();

    int m_code = 0, m_area = 1, m_text = 2, m_rating = 3;
    bool m_filling = false;
};
