#include "platform/report/PdfMerge.h"

#include <QByteArrayView>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace report::detail {

namespace {

// One object: its number and what follows "N 0 obj" up to and including "endobj", seen in the
// part it comes from (a report of thousands of pages has tens of thousands of objects, so they
// are read in place and copied once, into the joined file).
struct PdfObject {
    int number = 0;
    QByteArrayView body;
};

struct Part {
    QByteArrayView header; // "%PDF-1.6" and the binary marker line
    std::vector<PdfObject> objects;
    int info = 0;
    int root = 0;
    int pages = 0;
    std::vector<int> kids;
    QByteArray procSet;
};

int refNumber(QByteArrayView text, const char *key)
{
    const QRegularExpression re(QStringLiteral("%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

const PdfObject *findObject(const Part &part, int number)
{
    for (const PdfObject &o : part.objects)
        if (o.number == number)
            return &o;
    return nullptr;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWordChar(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A whole number of digits only, as the cross-reference table writes them.
std::optional<qint64> digitsValue(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The entries of a line separated by white space.
std::vector<QByteArrayView> words(QByteArrayView line)
{
    std::vector<QByteArrayView> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        const qsizetype from = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        if (i > from)
            out.push_back(line.sliced(from, i - from));
    }
    return out;
}

std::optional<Part> parsePart(const QByteArray &pdf)
{
    Part part;
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    bool ok = false;
    const qsizetype xref =
        pdf.mid(startxref + 9, 40).simplified().split(' ').value(0).toLongLong(&ok);
    const qsizetype trailer = pdf.indexOf("trailer", xref);
    if (!ok || xref <= 0 || xref >= startxref || !pdf.mid(xref, 4).startsWith("xref")
        || trailer < 0)
        return std::nullopt;

    // One subsection from object 0, one entry per line.
    const QByteArrayView table = QByteArrayView(pdf).sliced(xref, trailer - xref);
    std::vector<QByteArrayView> lines;
    for (qsizetype from = 0; from <= table.size();) {
        qsizetype end = table.indexOf('\n', from);
        if (end < 0)
            end = table.size();
        lines.push_back(table.sliced(from, end - from));
        from = end + 1;
    }
    const std::vector<QByteArrayView> range = words(lines.size() > 1 ? lines[1] : QByteArrayView());
    const qint64 size = range.size() > 1 ? digitsValue(range[1]).value_or(0) : 0;
    if (range.empty() || range[0] != "0" || size < 2 || size > 100000000
        || qsizetype(lines.size()) < size + 2)
        return std::nullopt;
    const int count = int(size);
    std::vector<std::pair<qsizetype, int>> used; // offset, number
    used.reserve(size_t(count));
    for (int n = 1; n < count; ++n) {
        const std::vector<QByteArrayView> entry = words(lines[size_t(n) + 2]);
        if (entry.size() != 3)
            return std::nullopt;
        if (entry[2] == "n") {
            const std::optional<qint64> offset = digitsValue(entry[0]);
            if (!offset || *offset >= xref)
                return std::nullopt;
            used.emplace_back(*offset, n);
        } else if (entry[2] != "f") {
            return std::nullopt;
        }
    }
    std::sort(used.begin(), used.end());
    if (used.empty())
        return std::nullopt;
    part.header = QByteArrayView(pdf).first(used.front().first);
    part.objects.reserve(used.size());
    for (size_t i = 0; i < used.size(); ++i) {
        const qsizetype from = used[i].first;
        const qsizetype to = i + 1 < used.size() ? used[i + 1].first : xref;
        const QByteArray start = QByteArray::number(used[i].second) + " 0 obj";
        QByteArrayView span = QByteArrayView(pdf).sliced(from, to - from);
        while (!span.isEmpty()
               && (span.endsWith('\n') || span.endsWith('\r') || span.endsWith(' ')))
            span.chop(1);
        if (!span.startsWith(start) || !span.endsWith("endobj"))
            return std::nullopt;
        part.objects.push_back({used[i].second, span.sliced(start.size())});
    }

    const QByteArrayView trailerText = QByteArrayView(pdf).sliced(trailer, startxref - trailer);
    part.root = refNumber(trailerText, "/Root");
    part.info = refNumber(trailerText, "/Info");
    const PdfObject *root = findObject(part, part.root);
    if (!root)
        return std::nullopt;
    // A catalogue that names more than its pages (outlines, forms, metadata) is not joined.
    static const QRegularExpression catalog(QStringLiteral(
        "^\\s*<<\\s*/Type\\s*/Catalog\\s*/Pages\\s+(\\d+)\\s+0\\s+R\\s*>>\\s*endobj$"));
    const QRegularExpressionMatch c = catalog.match(QString::fromLatin1(root->body));
    if (!c.hasMatch())
        return std::nullopt;
    part.pages = c.captured(1).toInt();
    const PdfObject *pages = findObject(part, part.pages);
    if (!pages)
        return std::nullopt;
    const QString pagesText = QString::fromLatin1(pages->body);
    static const QRegularExpression kidsList(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch k = kidsList.match(pagesText);
    if (!k.hasMatch())
        return std::nullopt;
    for (const QRegularExpressionMatch &m : ref.globalMatch(k.captured(1)))
        part.kids.push_back(m.captured(1).toInt());
    // Page trees of more than one level are not what the writer makes.
    if (part.kids.empty() || pagesText.count(QStringLiteral("/Kids")) != 1)
        return std::nullopt;
    static const QRegularExpression procSet(QStringLiteral("/ProcSet\\s*\\[[^\\]]*\\]"));
    part.procSet = procSet.match(pagesText).captured(0).toLatin1();
    return part;
}

// The length of a reference "N G R" (white space between, R ending a word) starting at i in
// text, 0 when there is none; its object number through *number and whether its generation
// is 0 through *plain.
qsizetype referenceAt(QByteArrayView text, qsizetype i, int *number, bool *plain)
{
    const qsizetype n = text.size();
    // the end of the run of characters of a kind from `from` on
    const auto runEnd = [&](qsizetype from, bool (*ofKind)(char)) {
        while (from < n && ofKind(text[from]))
            ++from;
        return from;
    };
    const qsizetype space1 = runEnd(i, isDigit);
    const qsizetype generation = runEnd(space1, isSpace);
    const qsizetype space2 = runEnd(generation, isDigit);
    const qsizetype j = runEnd(space2, isSpace);
    if (space1 == i || generation == space1 || space2 == generation || j == space2 || j >= n
        || text[j] != 'R' || (j + 1 < n && isWordChar(text[j + 1])))
        return 0;
    const QByteArrayView objectNumber = text.sliced(i, space1 - i);
    const QByteArrayView generationText = text.sliced(generation, space2 - generation);
    // A number too long for any object this writer makes names none of them.
    *number = objectNumber.size() <= 9 ? int(*digitsValue(objectNumber)) : -1;
    *plain = generationText == "0";
    return j + 1 - i;
}

// Appends the object's text with every reference "N 0 R" of its dictionary renumbered; stream
// data stays as it is. False when it names an object the numbering does not know.
bool appendRenumbered(QByteArray &out, QByteArrayView body, const std::vector<int> &numbers)
{
    const qsizetype stream = body.indexOf("stream");
    const QByteArrayView dict = stream < 0 ? body : body.first(stream);
    if (stream >= 0) {
        const QByteArrayView rest = body.sliced(stream).trimmed();
        if (!rest.endsWith("endstream\nendobj") && !rest.endsWith("endstream\r\nendobj"))
            return false;
    }
    qsizetype last = 0;
    for (qsizetype i = 0; i < dict.size(); ++i) {
        if (!isDigit(dict[i]))
            continue;
        int number = 0;
        bool plain = false;
        const qsizetype length = referenceAt(dict, i, &number, &plain);
        if (length == 0)
            continue;
        if (!plain || number <= 0 || size_t(number) >= numbers.size()
            || numbers[size_t(number)] == 0)
            return false;
        out += dict.sliced(last, i - last);
        out += QByteArray::number(numbers[size_t(number)]);
        out += " 0 R";
        i += length - 1;
        last = i + 1;
    }
    out += body.sliced(last);
    return true;
}

} // namespace

QByteArray mergePdfParts(const std::vector<QByteArray> &parts)
{
    std::vector<Part> parsed;
    qsizetype bytes = 0;
    for (const QByteArray &pdf : parts) {
        std::optional<Part> p = parsePart(pdf);
        if (!p)
            return QByteArray();
        parsed.push_back(std::move(*p));
        bytes += pdf.size();
    }
    if (parsed.empty())
        return QByteArray();

    // 1 the information, 2 the catalogue, 3 the page tree; then every other object of each part.
    // A part's old numbers index its new ones; 0 for a number it does not use.
    constexpr int kInfo = 1, kCatalog = 2, kPages = 3;
    int next = kPages + 1;
    std::vector<std::vector<int>> numbers(parsed.size());
    std::vector<int> kids;
    for (size_t i = 0; i < parsed.size(); ++i) {
        int highest = parsed[i].pages;
        for (const PdfObject &o : parsed[i].objects)
            highest = std::max(highest, o.number);
        numbers[i].assign(size_t(highest) + 1, 0);
        numbers[i][size_t(parsed[i].pages)] = kPages;
        for (const PdfObject &o : parsed[i].objects)
            if (o.number != parsed[i].info && o.number != parsed[i].root
                && o.number != parsed[i].pages)
                numbers[i][size_t(o.number)] = next++;
        for (int kid : parsed[i].kids) {
            if (kid <= 0 || size_t(kid) >= numbers[i].size())
                return QByteArray();
            const int number = numbers[i][size_t(kid)];
            if (number == 0 || number == kPages)
                return QByteArray();
            kids.push_back(number);
        }
    }

    QByteArray out;
    // The parts' objects, the page list and the cross-reference table, in one piece.
    out.reserve(bytes + qsizetype(kids.size()) * 12 + qsizetype(next) * 20 + 4096);
    out += parsed.front().header;
    std::vector<qsizetype> offsets(size_t(next), 0);
    auto begin = [&](int number) {
        offsets[size_t(number)] = out.size();
        out += QByteArray::number(number);
        out += " 0 obj";
    };
    auto write = [&](int number, QByteArrayView body) {
        begin(number);
        out += body;
        out += '\n';
    };
    const PdfObject *info = findObject(parsed.front(), parsed.front().info);
    write(kInfo, info ? info->body : QByteArrayView("\n<<\n>>\nendobj"));
    write(kCatalog, "\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj");
    QByteArray tree = "\n<<\n/Type /Pages\n/Kids \n[\n";
    for (int kid : kids)
        tree += QByteArray::number(kid) + " 0 R\n";
    tree += "]\n/Count " + QByteArray::number(qsizetype(kids.size())) + '\n'
            + parsed.front().procSet + "\n>>\nendobj";
    write(kPages, tree);
    for (size_t i = 0; i < parsed.size(); ++i)
        for (const PdfObject &o : parsed[i].objects) {
            const int number = numbers[i][size_t(o.number)];
            if (number == 0 || number == kPages)
                continue;
            begin(number);
            if (!appendRenumbered(out, o.body, numbers[i]))
                return QByteArray();
            out += '\n';
        }

    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
    char entry[21];
    for (int n = 1; n < next; ++n) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(offsets[size_t(n)]));
        out.append(entry, 20);
    }
    out += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n/Info 1 0 R\n/Root 2 0 R\n>>\n";
    out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace report::detail
