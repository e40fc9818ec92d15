#pragma once
// The dialog that lists the competition databases of the data folder, creates new ones and
// returns the chosen name.

#include <QDialog>
#include <QStringList>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmDBSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDBSelect(QWidget *parent = nullptr);

    // True when the user confirmed a database; its name is then in FaDBName.
    bool execute();

    QString FaDir;      // folder whose sub-folders are listed, with a trailing "/"
    QString FaDBName;   // chosen database
    QStringList slDirs; // every sub-folder of FaDir, sorted without regard to case

    QTreeWidget *tvFormu = nullptr;
    QPushButton *btnNeu = nullptr;
    QPushButton *btnDatenordner = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    QMenu *pmnuTree = nullptr;
    QAction *actNeu = nullptr;
    QAction *actAuswaehlen = nullptr;
    QAction *actLoeschen = nullptr;

    // Folder names that hold no competition and are never offered.
    static bool isReservedName(const QString &name);

public Q_SLOTS:
    void FillTree();
    void NewDatabase();
    void DeleteDatabase();
    void ShowDataFolder();
    void ChooseDatabase();

private:
    void nodeSelected(QTreeWidgetItem *item);
    QTreeWidgetItem *addNode(const QString &name);
};
