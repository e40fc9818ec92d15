#pragma once
// Preparing: a document, the caller's rows and a value provider become prepared pages of
// positioned items in mm. Texts are measured at a fixed reference resolution with hinting off, so
// the layout is the same on every screen and printer.

#include "platform/report/Document.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace report {

// The rows a report walks. The engine moves the cursor (setCurrentRow) before it evaluates a row,
// so a value provider that reads "the current row" sees the row being printed.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    // Column looked up without regard to letter case; an invalid QVariant when it is missing.
    virtual QVariant field(int row, const QString &column) const = 0;
    // The columns in select order; empty when the source cannot name them.
    virtual QStringList columnNames() const { return {}; }
    virtual void setCurrentRow(int row) { m_current = row; }
    int currentRow() const { return m_current; }

private:
    int m_current = -1;
};

// A simple in-memory table (tests, samples, code-built lists).
class TableSource : public DataSource {
public:
    TableSource() = default;
    explicit TableSource(const QStringList &columns) : m_columns(columns) {}
    void setColumns(const QStringList &columns) { m_columns = columns; }
    void addRow(const QVariantList &values) { m_rows.push_back(values); }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant field(int row, const QString &column) const override;
    QStringList columnNames() const override { return m_columns; }
    const QStringList &columns() const { return m_columns; }

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
};

// Answers a variable name from "[name]"; nullopt when the caller does not know the name.
using ValueProvider = std::function<std::optional<QString>(const QString &name)>;

// Resolves "[name]" parts of a text: first the provider, then the system values PAGE#,
// TOTALPAGES#, Page, TotalPages and LINE#; anything else becomes empty. "[[" gives "[".
// Inserted values are never parsed again.
struct SystemValues {
    int page = 0;
    int totalPages = -1; // -1: not known yet (the engine fills it in after layout)
    int line = 0;
};
QString expandText(const QString &text, const ValueProvider &provider, const SystemValues &sys,
                   bool *usesTotalPages = nullptr);
// Condition texts (print-if): empty, "0" and "false" count as false.
bool isTrueText(const QString &value);
// A print condition of a band or an item: the condition text resolved by expand is true (see
// isTrueText); a leading "!" turns it round, so "![Wettkampf.Ort]" holds while no venue is set.
bool conditionHolds(const QString &condition,
                    const std::function<QString(const QString &)> &expand);

// One item as it lands on a page: page coordinates in mm.
struct PreparedItem {
    ItemKind kind = ItemKind::Text;
    QString name;
    QRectF rect; // mm from the page's top left corner; a line runs from topLeft to bottomRight
    QString text;
    Font font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool shrinkToFit = false;
    QColor color;
    QColor fill;
    Frame frame;
    double lineWidth = 0.2;
    std::shared_ptr<const QImage> picture; // decoded once per template item
    bool keepAspect = true;
    bool checked = false;
    int tag = 0;
    bool showText = true;
    int bandInstance = 0; // the printed band this item came from (check-box groups)

    // Kind, name and look of a template item; rect, text, picture and band are the caller's.
    static PreparedItem fromTemplate(const Item &it);
};

struct PreparedPage {
    QSizeF sizeMm;
    std::vector<PreparedItem> items;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
    bool modified = false; // changed by clicks in the preview

    int pageCount() const { return int(pages.size()); }
};

// Operations on prepared pages (the preview's clicks); they touch nothing but the pages.
// Removes a page; false when the index is out of range.
bool deletePage(PreparedReport &report, int pageIndex);
// Index of the top-most item under the point (mm) that reacts to clicks (texts, check boxes), -1
// when none.
int itemAt(const PreparedPage &page, const QPointF &mm);
// Toggles a check box; with a positive tag first clears every box of the same band with the same
// tag. Returns false when the item is no check box.
bool toggleCheckBox(PreparedReport &report, int pageIndex, int itemIndex);
// Replaces a text item's text. Returns false when the item is no text.
bool setItemText(PreparedReport &report, int pageIndex, int itemIndex, const QString &text);

struct PrepareOptions {
    // Names of the master-data band bound to the rows ("Teilnehmer", or "Einstellungen" and
    // "Textbausteine" for the embedded windows).
    QStringList dataBandNames{QStringLiteral("Teilnehmer")};
};

class Engine {
public:
    // Throws ReportError when the document cannot be prepared (for instance an object
    // "Teilnehmer" that is no master-data band). data may be null.
    static PreparedReport prepare(const Document &doc, DataSource *data,
                                  const ValueProvider &provider,
                                  const PrepareOptions &options = PrepareOptions());

    // The bound band of a document: the master-data band with one of the names, nullptr when there
    // is no object of those names; throws when an object of such a name is of another kind.
    static const Band *boundBand(const Document &doc, const QStringList &names);

    // The fixed resolution texts are measured at, in dots per inch.
    static constexpr int referenceDpi = 1200;
    // Height in mm that a text needs within a width in mm.
    static double measureTextHeight(const QString &text, const Font &font, double widthMm,
                                    bool wordWrap);
    // Width in mm that a one-line text item needs to show the text whole, padding included.
    static double measureTextWidth(const QString &text, const Font &font);
};

} // namespace report
