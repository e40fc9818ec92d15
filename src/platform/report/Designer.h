#pragma once
// The report designer: an editor window for templates. The page canvas stacks the bands with
// their labels and shows every item with its source text ("[Teilnehmer.Name]"); the property
// panel edits the selected item; band, page and preview dialogs hang off the tool bar. All
// editing goes through DesignerModel, which keeps the undo history.

#include "platform/report/DesignerCanvas.h"
#include "platform/report/DesignerModel.h"
#include "platform/report/Engine.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QEventLoop;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace report {

class Designer : public QMainWindow {
    Q_OBJECT
public:
    explicit Designer(QWidget *parent = nullptr);
    ~Designer() override;

    DesignerModel *model() const { return m_model; }
    DesignerCanvas *canvas() const { return m_canvas; }

    // The report-variable names the picker offers; the opener supplies them.
    void setVariableNames(const QStringList &names);
    QStringList variableNames() const { return m_variables; }
    // Folder of the program's templates, and the folder "Öffnen" and "Speichern unter" start in
    // when the report has no file yet.
    void setTemplateDir(const QString &dir) { m_templateDir = dir; }
    void setOpenDir(const QString &dir) { m_openDir = dir; }
    // What "Vorschau" prepares the report against: the opener's rows and its answers for the
    // variables. Without rows, a few sample rows whose every column reads as its own name and
    // row number; a variable the provider leaves open (or every one, without a provider) reads
    // as its name and the row number.
    void setSampleData(std::shared_ptr<DataSource> rows, ValueProvider provider);

    // Loads a template; a reading error is shown and false returned.
    bool openFile(const QString &fileName);
    void newReport();
    // "Speichern" and "Speichern unter"; false when cancelled or failed (the error is shown).
    // A text naming a variable the offered names do not know is warned about first; saving goes
    // on only when the user says so.
    bool save();
    bool saveAs();
    // The report prepared against the sample data, as "Vorschau" shows it.
    PreparedReport prepareSample() const;

    // Shows the window modally and returns when it closes.
    void exec();

    // Actions, for the menu, the tool bar and tests.
    QAction *actNew = nullptr, *actOpen = nullptr, *actSave = nullptr, *actSaveAs = nullptr;
    QAction *actUndo = nullptr, *actRedo = nullptr, *actCopy = nullptr, *actPaste = nullptr,
            *actDelete = nullptr;
    QAction *actText = nullptr, *actLine = nullptr, *actRect = nullptr, *actPicture = nullptr;
    QAction *actCheckBox = nullptr, *actBarcode = nullptr;
    QAction *actBandInsert = nullptr, *actBandEdit = nullptr, *actBandDelete = nullptr;
    QAction *actPageSetup = nullptr, *actPreview = nullptr, *actClose = nullptr;
    QAction *actPageAdd = nullptr, *actPageDelete = nullptr;
    QAction *actAlignLeft = nullptr, *actAlignRight = nullptr, *actAlignTop = nullptr,
            *actAlignBottom = nullptr, *actAlignHCenter = nullptr, *actAlignVCenter = nullptr,
            *actSameWidth = nullptr, *actSameHeight = nullptr;
    QAction *actZoomIn = nullptr, *actZoomOut = nullptr;
    // Choosing the page of a report with several pages (hidden for one page).
    QComboBox *cbPage = nullptr;

    // Property panel.
    QLabel *lbSelection = nullptr;
    QLineEdit *pName = nullptr;
    QDoubleSpinBox *pX = nullptr, *pY = nullptr, *pWidth = nullptr, *pHeight = nullptr;
    QPlainTextEdit *pText = nullptr;
    QListWidget *pVariables = nullptr;
    QLineEdit *pField = nullptr;
    QLineEdit *pPrintIf = nullptr;
    QComboBox *pFont = nullptr; // editable: any family name
    QDoubleSpinBox *pFontSize = nullptr;
    QCheckBox *pBold = nullptr, *pItalic = nullptr, *pUnderline = nullptr;
    QComboBox *pHAlign = nullptr, *pVAlign = nullptr;
    QCheckBox *pFrameLeft = nullptr, *pFrameTop = nullptr, *pFrameRight = nullptr,
              *pFrameBottom = nullptr;
    QDoubleSpinBox *pFrameWidth = nullptr;
    // Colours of the selected items, each through the colour dialog; "Keine Füllung" clears
    // the fill.
    QPushButton *pColor = nullptr, *pFill = nullptr, *pNoFill = nullptr, *pFrameColor = nullptr;
    // Pictures: another file into the selected picture, keeping its proportions.
    QPushButton *pPictureLoad = nullptr;
    QCheckBox *pKeepAspect = nullptr;
    QCheckBox *pWordWrap = nullptr, *pStretch = nullptr, *pShrink = nullptr;
    QDoubleSpinBox *pLineWidth = nullptr;
    QCheckBox *pChecked = nullptr;
    QSpinBox *pTag = nullptr;

    // Inserts "[name]" at the caret of the text field of the selected text item.
    void insertVariable(const QString &name);
    // Band commands: the dialogs are shown modally; they return what the user did.
    bool insertBandDialog();
    bool editBandDialog(const BandPath &band);
    bool pageSetupDialog();
    bool insertPictureFromFile();
    // Loads a picture file into the selected picture item.
    bool loadPictureIntoSelection();
    // The colour dialog for the selected items: text (and line) colour, fill, frame.
    enum class ColorRole { Text, Fill, Frame };
    bool chooseColor(ColorRole role);
    void showPreview();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void buildPanel();
    // The property panel's groups of rows, top to bottom, and their connections to the model.
    void addPlacementRows(QWidget *panel, QVBoxLayout *layout);
    void addTextFields(QWidget *panel, QVBoxLayout *layout);
    void addSourceRows(QWidget *panel, QFormLayout *form);
    void addFontRows(QWidget *panel, QFormLayout *form);
    void addFrameRows(QWidget *panel, QFormLayout *form);
    void addItemOptionRows(QWidget *panel, QFormLayout *form);
    void connectPlacementRows();
    void connectTextAndSourceRows();
    void connectFontRows();
    void connectFrameRows();
    void connectItemOptionRows();
    void updateTitle();
    void updateActions();
    void updatePages();
    void loadPanel();
    // Applies a change of the panel to the single selected item as one undo step per run.
    void applyToItem(const QString &key, const std::function<void(Item &)> &change);
    void insertItemAtBand(ItemKind kind);
    bool askToSave();
    // The warning about unknown variables; true when saving may go on.
    bool confirmVariables();
    // Asks for a picture file and reads it; empty when cancelled or refused (said why).
    QByteArray pickPicture();
    QString startFolder() const;

    DesignerModel *m_model = nullptr;
    DesignerCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    QStringList m_variables;
    QString m_templateDir;
    QString m_openDir;
    QString m_pictureDir; // where the last picture came from
    std::shared_ptr<DataSource> m_sampleRows;
    ValueProvider m_sampleProvider;
    bool m_loadingPanel = false;
    QEventLoop *m_loop = nullptr;
    QAction *m_pageAction = nullptr;
};

} // namespace report
