#pragma once
// The report designer: an editor window for templates. The page canvas stacks the bands with
// their labels and shows every item with its source text ("[Teilnehmer.Name]"); the property
// panel edits the selected item; band, page and preview dialogs hang off the tool bar. All
// editing goes through DesignerModel, which keeps the undo history.

#include "platform/report/DesignerModel.h"
#include "platform/report/Engine.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;

namespace report {

// The page canvas. Coordinates: the page is drawn at zoom() pixels per mm; each band shows as a
// label strip followed by its area.
class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignerCanvas(DesignerModel *model, QWidget *parent = nullptr);

    double zoom() const { return m_pxPerMm; }
    void setZoom(double pxPerMm);

    // Layout of the current page's bands in canvas pixels.
    struct BandBox {
        BandPath path;
        QRectF label; // the band's title strip
        QRectF area;  // the band's printable area (items live here)
    };
    const std::vector<BandBox> &bandBoxes() const { return m_boxes; }
    // Pixel rectangle of an item on the canvas; empty when it is not on the current page.
    QRectF itemRect(const ItemRef &ref) const;
    // The item under a canvas point (top-most), the band under it.
    ItemRef itemAt(const QPointF &px) const;
    BandPath bandAt(const QPointF &px) const;
    // Position in mm within a band for a canvas point.
    QPointF toBandMm(const BandPath &band, const QPointF &px) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void bandDoubleClicked(const BandPath &band);
    void itemDoubleClicked(const ItemRef &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();
    QRectF pageRectPx() const;
    int handleAt(const QPointF &px) const; // resize handle of the single selected item, -1 none
    // Pictures decoded once per change of the document (they are painted often).
    std::shared_ptr<const QImage> picture(const Item &item) const;
    mutable QHash<const char *, std::shared_ptr<const QImage>> m_pictures;

    DesignerModel *m_model;
    double m_pxPerMm = 96.0 / 25.4;
    std::vector<BandBox> m_boxes;
    double m_sheetHeightMm = 297;

    enum class Drag { None, Move, Resize };
    Drag m_drag = Drag::None;
    int m_handle = -1;
    QPointF m_pressPx;
    QPointF m_dragDeltaMm; // shown while dragging, committed on release
    QRectF m_resizeMm;     // the resized item's geometry while dragging
};

// Inserting and editing a band.
class BandDialog : public QDialog {
    Q_OBJECT
public:
    // When editing, a band keeps its level: a child band's kind is fixed, and a top-level band
    // is not offered the child kind.
    BandDialog(const BandSettings &settings, bool editing, QWidget *parent = nullptr);
    BandSettings settings() const;

    QComboBox *cbKind = nullptr;
    QLineEdit *eName = nullptr;
    QDoubleSpinBox *eHeight = nullptr;
    QLineEdit *eCondition = nullptr;
    QCheckBox *cbReprint = nullptr;
    QCheckBox *cbKeepWithData = nullptr;
    QCheckBox *cbNewPage = nullptr;

private:
    void updateEnabled();
};

// Paper, orientation, margins and columns of the current page.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup &setup, QWidget *parent = nullptr);
    PageSetup setup() const;

    QComboBox *cbPaper = nullptr;
    QComboBox *cbOrientation = nullptr;
    QDoubleSpinBox *eLeft = nullptr;
    QDoubleSpinBox *eTop = nullptr;
    QDoubleSpinBox *eRight = nullptr;
    QDoubleSpinBox *eBottom = nullptr;
    QSpinBox *eColumns = nullptr;
    QDoubleSpinBox *eColumnGap = nullptr;
};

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
    // What "Vorschau" prepares the report against. Without it, a few sample rows whose every
    // column and variable reads as its own name and row number.
    void setSampleData(std::shared_ptr<DataSource> rows, ValueProvider provider);

    // Loads a template; a reading error is shown and false returned.
    bool openFile(const QString &fileName);
    void newReport();
    // "Speichern" and "Speichern unter"; false when cancelled or failed (the error is shown).
    bool save();
    bool saveAs();
    // The report prepared against the sample data, as "Vorschau" shows it.
    PreparedReport prepareSample() const;

    // Shows the window modally and returns when it closes.
    void exec();

    // Actions, for the menu, the tool bar and tests.
    QAction *actNew = nullptr, *actOpen = nullptr, *actSave = nullptr, *actSaveAs = nullptr;
    QAction *actUndo = nullptr, *actCopy = nullptr, *actPaste = nullptr, *actDelete = nullptr;
    QAction *actText = nullptr, *actLine = nullptr, *actRect = nullptr, *actPicture = nullptr;
    QAction *actCheckBox = nullptr, *actBarcode = nullptr;
    QAction *actBandInsert = nullptr, *actBandEdit = nullptr, *actBandDelete = nullptr;
    QAction *actPageSetup = nullptr, *actPreview = nullptr, *actClose = nullptr;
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
    QComboBox *pFont = nullptr; // editable: any family name
    QDoubleSpinBox *pFontSize = nullptr;
    QCheckBox *pBold = nullptr, *pItalic = nullptr, *pUnderline = nullptr;
    QComboBox *pHAlign = nullptr, *pVAlign = nullptr;
    QCheckBox *pFrameLeft = nullptr, *pFrameTop = nullptr, *pFrameRight = nullptr,
              *pFrameBottom = nullptr;
    QDoubleSpinBox *pFrameWidth = nullptr;
    QCheckBox *pWordWrap = nullptr, *pStretch = nullptr;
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
    void showPreview();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void buildPanel();
    void updateTitle();
    void updateActions();
    void updatePages();
    void loadPanel();
    // Applies a change of the panel to the single selected item as one undo step per run.
    void applyToItem(const QString &key, const std::function<void(Item &)> &change);
    void insertItemAtBand(ItemKind kind);
    bool askToSave();
    QString startFolder() const;

    DesignerModel *m_model = nullptr;
    DesignerCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    QStringList m_variables;
    QString m_templateDir;
    QString m_openDir;
    std::shared_ptr<DataSource> m_sampleRows;
    ValueProvider m_sampleProvider;
    bool m_loadingPanel = false;
    QEventLoop *m_loop = nullptr;
    QAction *m_pageAction = nullptr;
};

} // namespace report
