#include "support/ReportItems.h"

namespace testsupport {

report::Item textItem(const QString &name, double x, double y, double w, double h, const QString &text)
{
    report::Item it;
    it.kind = report::ItemKind::Text;
    it.name = name;
    it.x = x;
    it.y = y;
    it.width = w;
    it.height = h;
    it.text = text;
    return it;
}

report::Band band(report::BandKind kind, const QString &name, double height)
{
    report::Band b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    return b;
}

QStringList preparedTexts(const report::PreparedReport &prepared)
{
    QStringList texts;
    for (const report::PreparedPage &page : prepared.pages)
        for (const report::PreparedItem &item : page.items)
            if (item.kind == report::ItemKind::Text && !item.text.isEmpty())
                texts << item.text;
    return texts;
}

} // namespace testsupport
