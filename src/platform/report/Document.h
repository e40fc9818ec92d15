#pragma once
// The report model: a document holds pages, a page holds bands, a band holds items (and child
// bands). All lengths are millimetres; item positions are relative to the top left corner of their
// band. The model is what the template files store (see Document::fromXml / toXml) and what the
// designer edits; the engine turns it into prepared pages.

#include "platform/Error.h"

#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QImage;

namespace report {

// Every failure of the report layer (reading a template, binding, preparing) reaches the caller
// as this exception with a German message.
class ReportError : public platform::Error {
public:
    explicit ReportError(const QString &message) : platform::Error(message) {}
};

// The message for a file that is not one of our templates.
QString unknownFormatMessage();

// The largest template file that is read. A template of texts and lines takes a few KB; pictures
// are kept inside it in base64 (a third larger), so even a certificate with a full-page background
// photo (a JPEG of 2-3 MB at print resolution) and a few logos stays well below. Beyond that
// there are no real templates, only files that keep the window busy: 8 MB of nothing but texts
// still open in seconds, 50 MB took minutes and gigabytes.
constexpr qint64 kMaxTemplateBytes = 8 * 1024 * 1024;
// The message for a template file above that size.
QString tooLargeMessage(const QString &fileName);

// How deep child bands may nest inside one band. Real templates chain a child band or two; a file
// nested deeper is refused as unknown, and the designer adds no deeper child.
constexpr int kMaxChildBandDepth = 16;

enum class PaperSize { A4, A5, Letter };
enum class Orientation { Portrait, Landscape };

enum class BandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    MasterData,
    Child,
    GroupFooter,
    ColumnFooter,
    ReportSummary,
    PageFooter,
    Overlay, // painted under everything on every page (certificate backgrounds)
};

enum class ItemKind { Text, Line, Rectangle, Picture, CheckBox, Barcode };

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

// Names used in the template files and German labels for the designer.
QString bandKindKey(BandKind kind);
QString bandKindTitle(BandKind kind);
bool bandKindFromKey(const QString &key, BandKind *kind);
QString itemKindKey(ItemKind kind);
QString itemKindTitle(ItemKind kind);
QString paperKey(PaperSize paper);
bool paperFromKey(const QString &key, PaperSize *paper);
// Paper size in mm, portrait.
QSizeF paperSizeMm(PaperSize paper);

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const Font &) const = default;
};

// Border lines of an item; a side is drawn when its flag is set.
struct Frame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 0.2; // mm
    QColor color = QColor(0, 0, 0);

    bool any() const { return left || top || right || bottom; }
    void setAll(bool on) { left = top = right = bottom = on; }
    bool operator==(const Frame &) const = default;
};

// What a hook or a computed text sees while the engine prints a band.
struct PrintContext {
    int row = -1; // current row of the bound data, -1 when none
    int line = 0; // running number of the row within its group (LINE#), from 1
    int page = 0; // page number, from 1
    class DataSource *data = nullptr;
};

struct Item {
    ItemKind kind = ItemKind::Text;
    QString name;
    double x = 0, y = 0, width = 0, height = 0; // mm, relative to the band
    bool visible = true;

    // Text: "[Name]" parts are resolved while printing; "[[" prints "[".
    // A text that names a field shows that column of the bound row instead.
    QString text;
    QString field;
    Font font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;     // grows with its text (and makes a stretching band grow)
    bool shrinkToFit = false; // a text too large for its box prints in a smaller font, whole
    QString printIf;          // printed only when this condition holds (see conditionHolds)

    QColor color = QColor(0, 0, 0); // text, line and check-mark colour
    QColor fill;                    // background; invalid = transparent
    Frame frame;                    // borders of text, picture, check box, barcode
    double lineWidth = 0.2;         // line and rectangle stroke, mm

    // Picture: the image file's bytes (PNG or JPEG), kept inside the template.
    QByteArray picture;
    bool keepAspect = true;
    // The picture as reading the template decoded it, with the bytes it came from. Every copy of
    // the item shares it, so preparing and drawing the template decode nothing again; bytes
    // replaced since (in the designer) no longer match, and are decoded where they are drawn.
    QByteArray decodedFrom;
    std::shared_ptr<const QImage> decoded;
    // The decoded picture when it is that of the bytes in picture; null otherwise.
    std::shared_ptr<const QImage> decodedPicture() const;

    // Check box: state and group tag (boxes of one band with the same positive tag exclude
    // each other in the preview).
    bool checked = false;
    int tag = 0;

    // Barcode: the text holds the (resolved) data; Code 128.
    bool showText = true;

    // Only for documents built in code, never saved: replaces the text while printing.
    std::function<QString(const PrintContext &)> computedText;
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 10.0; // mm
    bool visible = true;

    QString condition;             // group header: a change of its value starts a group
    bool reprintOnNewPage = false; // group header: repeated at the top of a page
    bool keepWithData = false;     // group header: never alone at the bottom of a page
    bool startNewPage = false;     // begin a new page before printing the band
    bool printOnFirstPage = true;  // page header / footer
    bool printOnLastPage = true;   // page header / footer
    bool stretch = false;          // grows with its stretching texts
    bool hideIfSingleRow = false;  // group header / footer: left out for a group of one row
    QString printIf;               // printed only when this condition holds (see conditionHolds)

    std::vector<Item> items;
    std::vector<Band> children; // child bands printed right after this band

    // Only for documents built in code, never saved. beforePrint may change the copy of the band
    // that is about to be printed; afterPrint sees the band as it was printed.
    std::function<void(Band &, const PrintContext &)> beforePrint;
    std::function<void(const Band &, const PrintContext &)> afterPrint;

    Item *findItem(const QString &itemName);
    const Item *findItem(const QString &itemName) const;
};

struct Page {
    PaperSize paper = PaperSize::A4;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10; // mm
    int columns = 1;                                                             // 1 or 2
    double columnGap = 0.0;                                                      // mm
    std::vector<Band> bands;

    QSizeF sizeMm() const; // paper size in the page's orientation
    double printableWidth() const;
    double printableHeight() const;
    double columnWidth() const;
};

struct Document {
    std::vector<Page> pages;

    // A new report as the designer starts it: one A4 portrait page, margins 10 mm.
    static Document createDefault();

    // Reading validates the whole file and throws ReportError with a German message; a file of
    // another format gives unknownFormatMessage(). The name, where given, is the one the
    // messages use for the whole template.
    static Document fromXml(const QByteArray &xml, const QString &templateName = QString());
    static Document load(const QString &fileName);
    // A template built into the program, by resource name ("FR3_Meldeliste"); throws ReportError
    // when there is no such resource.
    static Document fromResource(const QString &resourceName);
    QByteArray toXml() const;
    // Written through a temporary file and renamed; throws ReportError on failure.
    void save(const QString &fileName) const;

    // Search every page and band level for a band or an item of that name.
    Band *findBand(const QString &name);
    const Band *findBand(const QString &name) const;
    Item *findItem(const QString &name);
    // True when any band or item carries the name.
    bool hasObject(const QString &name) const;
    // All names in use (bands and items), e.g. for making new unique names in the designer.
    QStringList objectNames() const;
    QString uniqueName(const QString &prefix) const; // prefix + the lowest free number from 1
};

} // namespace report
