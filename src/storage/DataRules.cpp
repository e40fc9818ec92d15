#include "storage/DataRules.h"

#include "competition/vlKlassen.h"
#include "storage/Wettkampfdaten.h"

#include <QList>

namespace rowrules {

QString automatischMarker()
{
    return QStringLiteral("<automatisch>");
}

QString staffelVorname()
{
    return QStringLiteral("(Staffel)");
}

RowDerived deriveRow(const RowInput &in, const CompetitionFacts &c)
{
    RowDerived out;
    out.alter = in.jahrgang >= 1 ? c.wettkampfjahr - in.jahrgang : 0;
    out.altersgruppe = in.geschlecht + QString::number(out.alter);
    // Only the exact marker asks for an automatic class; anything typed stays as typed.
    if (in.wettkampfklasse == automatischMarker())
        out.wettkampfklasse = WettkampfklasseForScheme(c.zuordnungWK, in.geschlecht, out.alter,
                                                       out.altersgruppe, c.akUnter8);
    else
        out.wettkampfklasse = in.wettkampfklasse;
    // The first class ever assigned is kept for the lists that group by it.
    out.wettkampfklasseM =
        in.wettkampfklasseM.isEmpty() ? out.wettkampfklasse : in.wettkampfklasseM;
    out.tArt = in.mStaffel ? 1 : 0;
    out.setStaffelVorname = in.mStaffel;
    return out;
}

bool isAlleArgument(const QString &argument)
{
    return argument.isEmpty() || sameTextIgnoringCase(argument, QStringLiteral("<ALLE>"));
}

bool sameTextIgnoringCase(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString sqlLiteral(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString sqlTeilnehmerzahlAlter(const QString &geschlecht, int alterVon, int alterBis)
{
    return QStringLiteral("SELECT Count(Startnummer) AS Anzahl\n"
                          "FROM Wettkampfdaten\n"
                          "WHERE (Geschlecht=%1) AND (MStaffel=0)\n"
                          "AND (\"Alter\">=%2) AND (\"Alter\"<=%3)")
        .arg(sqlLiteral(geschlecht))
        .arg(alterVon)
        .arg(alterBis);
}

QString sqlAnzahlStaffeln()
{
    return QStringLiteral("SELECT Count(Startnummer) AS Anzahl\n"
                          "FROM Wettkampfdaten\n"
                          "WHERE (MStaffel=1)");
}

static QString countAll()
{
    return QStringLiteral("SELECT COUNT(StartNummer) AS Anzahl FROM Wettkampfdaten");
}

QString sqlTeilnehmerzahlWK(const QString &wettkampfklasse)
{
    if (isAlleArgument(wettkampfklasse))
        return countAll();
    return countAll() + QStringLiteral("\nWHERE Wettkampfklasse=") + sqlLiteral(wettkampfklasse);
}

QString sqlTeilnehmerzahlAG(const QString &altersgruppe)
{
    if (isAlleArgument(altersgruppe))
        return countAll();
    return countAll() + QStringLiteral("\nWHERE Altersgruppe=") + sqlLiteral(altersgruppe);
}

QString sqlTeilnehmerzahlDisziplin(const QString &disziplin)
{
    // An empty code names no column ("D_M"): it counts all rows like "<ALLE>".
    if (isAlleArgument(disziplin))
        return countAll();
    // In brackets: SQLite never reads a bracketed name as a text, so an unknown code fails
    // loudly instead of counting nothing.
    QString column = DisciplineColumn(disziplin, DisciplineField::Selected);
    column.remove(QLatin1Char(']'));
    return countAll() + QStringLiteral("\nWHERE [") + column + QStringLiteral("] = 1");
}

QString sqlDistinctValues(const QString &column)
{
    // Bracketed so that a missing column is an error, never a text constant.
    const QString col = QLatin1Char('[') + column + QLatin1Char(']');
    if (column == QLatin1String("Jahrgang"))
        return QStringLiteral("SELECT %1\nFROM Wettkampfdaten\nGROUP BY %1\nORDER BY %1").arg(col);
    // Grouped byte-wise so that names differing only in case stay apart, ordered as German
    // readers expect ("Ärzte" between "Adler" and "Berg").
    return QStringLiteral("SELECT %1\nFROM Wettkampfdaten\nGROUP BY %1 COLLATE BINARY\n"
                          "ORDER BY %1 COLLATE DE, %1 COLLATE BINARY")
        .arg(col);
}

// ---------------------------------------------------------------------------------------------
// Filter preparation

namespace {

enum class Tok { Space, Ident, QuotedIdent, String, Other };

struct Token {
    Tok kind;
    QString text;
};

bool identStart(QChar ch)
{
    return ch.isLetter() || ch == QLatin1Char('_') || ch.unicode() >= 0x80;
}

bool identPart(QChar ch)
{
    return identStart(ch) || ch.isDigit() || ch == QLatin1Char('$');
}

// Splits an SQLite expression into the pieces the rewrite needs to tell apart.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = s.at(i);
        qsizetype j = i + 1;
        Tok kind = Tok::Other;
        if (ch.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            kind = Tok::Space;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')) {
            // Quoted: a doubled quote character stands for itself.
            while (j < n) {
                if (s.at(j) == ch) {
                    if (j + 1 < n && s.at(j + 1) == ch) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            kind = ch == QLatin1Char('\'') ? Tok::String : Tok::QuotedIdent;
        } else if (ch == QLatin1Char('[')) {
            while (j < n && s.at(j) != QLatin1Char(']'))
                ++j;
            if (j < n)
                ++j;
            kind = Tok::QuotedIdent;
        } else if (ch.isDigit() || (ch == QLatin1Char('.') && j < n && s.at(j).isDigit())) {
            // Numbers, including forms like 1.5e3; never identifiers.
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('.')))
                ++j;
        } else if (identStart(ch)) {
            while (j < n && identPart(s.at(j)))
                ++j;
            kind = Tok::Ident;
        }
        out.append({kind, s.mid(i, j - i)});
        i = j;
    }
    return out;
}

QString unquoted(const Token &t)
{
    if (t.kind != Tok::QuotedIdent || t.text.size() < 2)
        return t.text;
    const QChar q = t.text.at(0);
    QString inner = t.text.mid(1, t.text.size() - 2);
    if (q != QLatin1Char('['))
        inner.replace(QString(2, q), QString(q));
    return inner;
}

} // namespace

QString filterWithEmptyAsZero(const QString &expression, const QSet<QString> &numericColumns)
{
    if (expression.trimmed().isEmpty() || numericColumns.isEmpty())
        return expression;
    const QList<Token> toks = tokenize(expression);
    // Index of the nearest non-blank token before (step -1) or after (step +1), or -1.
    auto neighbour = [&toks](qsizetype from, int step) -> qsizetype {
        for (qsizetype k = from + step; k >= 0 && k < toks.size(); k += step)
            if (toks.at(k).kind != Tok::Space)
                return k;
        return -1;
    };
    auto textAt = [&toks](qsizetype k) { return k < 0 ? QString() : toks.at(k).text.toUpper(); };
    QString out;
    out.reserve(expression.size() + 32);
    for (qsizetype k = 0; k < toks.size(); ++k) {
        const Token &t = toks.at(k);
        if (t.kind == Tok::Ident || t.kind == Tok::QuotedIdent) {
            const QString name = unquoted(t).toUpper();
            if (numericColumns.contains(name)) {
                const qsizetype next = neighbour(k, +1);
                const QString prevWord = textAt(neighbour(k, -1));
                const QString nextWord = textAt(next);
                const bool qualified = prevWord == QLatin1String(".");
                const bool qualifier = nextWord == QLatin1String(".");
                const bool call = nextWord == QLatin1String("(");
                // "x IS NULL", "x ISNULL", "x NOT NULL" ask for the empty value itself.
                const bool nullTest = nextWord == QLatin1String("IS")
                                      || nextWord == QLatin1String("ISNULL")
                                      || nextWord == QLatin1String("NOTNULL");
                const bool notNullTest = nextWord == QLatin1String("NOT")
                                         && textAt(neighbour(next, +1)) == QLatin1String("NULL");
                if (!qualified && !qualifier && !call && !nullTest && !notNullTest) {
                    out += QStringLiteral("IFNULL(") + t.text + QStringLiteral(",0)");
                    continue;
                }
            }
        }
        out += t.text;
    }
    return out;
}

} // namespace rowrules
