/*
 * Keeps text modules in the table Textbausteine and turns a stored module into finished text.
 * Look-ups find a module by its code, matched as given or with a to z upper-cased, and optionally
 * limited to one collection. TrimTBString then replaces pupil, school and date placeholders and
 * picks one side of each "<a/b>" token by the pupil's sex. Writes go through the working record
 * ABaustein: it is loaded or filled, then bound to an UPDATE of an existing row or to an INSERT.
 * All statements share the one query QY, so each operation rebuilds its SQL and closes QY before
 * it returns. Deletions and imports refresh the cached lists Sammlungen and Bereiche.
 */
#include "latent/vlTextbausteine.h"

#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "latent/vlSchule.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"
#include "storage/SQLiteFiles.h"

#include <QDir>
#include <QFileInfo>

// Stays null until InitTextbausteineUnit runs, and is null again after DoneTextbausteineUnit.
TVLTextbausteine *TextModuleStore = nullptr;
int TextModuleFontSize = 0;

namespace {

// Upper bound on ListeLetzteBausteine; ListeLetzteBausteineAdd drops the oldest entry beyond it.
constexpr int RecentListSize = 20;

// Closes the store's query however an operation ends.
struct Closing {
    // Holds a reference, so the query must outlive the guard. The destructor also runs when an
    // exception leaves the scope.
    explicit Closing(db::Query &q) : q(q) {}
    ~Closing() { q.Close(); }
    db::Query &q;
};

const QString kOrderBy = QStringLiteral("ORDER BY Fachbereich,KZ,\"Pos\"");

// A text holding either marker is treated as formatted, and TrimTBString leaves it untouched.
bool isFormatted(const QString &text)
{
    return text.contains(QLatin1String("<!WPTools_Format"))
           || text.contains(QLatin1String("{\\rtf1"));
}

// The first id the statement on q returns, -1 when none.
int firstId(db::Query &q)
{
    Closing c(q);
    q.Open();
    // The return value is read before c's destructor closes q, so the field is still readable
    // here.
    return q.Eof() ? -1 : q.FieldByName(QStringLiteral("ID")).AsInteger();
}

// Replaces every two-form token "<a/b>" left to right by a (male) or b; a bracket text without
// "/" is no such token and stays as it is.
QString chooseForms(QString text, bool male)
{
    qsizetype from = 0;
    for (;;) {
        // from moves past each handled token, so replaced forms and plain bracket texts are not
        // scanned again.
        qsizetype lt = text.indexOf(QLatin1Char('<'), from);
        if (lt < 0)
            break;
        const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0)
            break;
        // "a < b <Er/Sie>": the token starts at the last "<" before its ">".
        lt = text.lastIndexOf(QLatin1Char('<'), gt);
        const QString token = text.mid(lt, gt - lt + 1);
        const QString inner = token.mid(1, token.size() - 2);
        const qsizetype slash = inner.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            from = gt + 1;
            continue;
        }
        // With "Er/Sie", male gives "Er" and otherwise "Sie". Only the first "/" splits, so
        // "<a/b/c>" gives "a" or "b/c".
        const QString form = male ? inner.left(slash) : inner.mid(slash + 1);
        // QString::replace changes every occurrence of this token text, including later ones.
        // Resuming at lt + form.size() skips only the inserted form.
        text.replace(token, form);
        from = lt + form.size();
    }
    return text;
}

} // namespace

// Restores the same defaults as the member initialisers: ID -1 marks a record not yet in the
// table, and the collection is 1.
void TVLTextbaustein::Clear()
{
    M = false;
    ID = -1;
    SammlungID = 1;
    GruppeID = 0;
    Code.clear();
    Text.clear();
    Format.clear();
    Bereich.clear();
    Wertung = 0;
    GruppeVon = 0;
    GruppeBis = 0;
}

QString UpperAZ(const QString &text)
{
    QString s = text;
    // Only ASCII a to z shift down by 32 code points. For example, "äb1" becomes "äB1"; umlauts
    // and other letters stay unchanged.
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

TVLTextbausteine::TVLTextbausteine() = default;
TVLTextbausteine::~TVLTextbausteine() = default;

// ---- lookups ----

int TVLTextbausteine::TBAnzahl()
{
    Closing c(QY);
    QY.SQLClear();
    // Counts rows with a non-null ID. The result is 0 when the table is empty.
    QY.SQLAdd(QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Textbausteine WHERE ID IS NOT NULL"));
    QY.Open();
    return QY.Eof() ? 0 : QY.FieldByName(QStringLiteral("Anzahl")).AsInteger();
}

namespace {

// The code rule: the code as given or upper-cased (a to z), within the collection when it is 0
// or more. The two code tests are bracketed together so that the collection binds both.
void codeRule(db::Query &q, const QString &column, const QString &code, int sammlungID)
{
    // QY may still be open from a previous call. Closing it first lets the SQL be replaced.
    q.Close();
    q.SQLClear();
    // A row matches when its KZ equals the code as given or its upper-cased KZ equals
    // UpperAZ(code). For example, "ab" finds rows coded "ab" or "AB".
    q.SQLAdd(QStringLiteral("SELECT %1 FROM Textbausteine WHERE ((KZ=:KZ) OR (UPPER(KZ)=:KZU))")
                 .arg(column));
    q.ParamByName(QStringLiteral("KZ")).SetAsString(code);
    q.ParamByName(QStringLiteral("KZU")).SetAsString(UpperAZ(code));
    // A negative collection id drops the filter, so the search runs over all collections.
    if (sammlungID >= 0) {
        q.SQLAdd(QStringLiteral("AND (SammlungID=:SammlungID)"));
        q.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(sammlungID);
    }
}

} // namespace

bool TVLTextbausteine::TBExists(const QString &aTBCode)
{
    // Searches only the current selection's collection ASammlungID.
    return GetBausteinIDFromCode(aTBCode, ASammlungID) >= 0;
}

int TVLTextbausteine::GetBausteinIDFromCode(const QString &aTBCode, int aSammlungID)
{
    codeRule(QY, QStringLiteral("ID"), aTBCode, aSammlungID);
    // Returns the first matching ID, or -1 when no row matches.
    return firstId(QY);
}

QString TVLTextbausteine::GetTBText(const QString &aTBCode)
{
    codeRule(QY, QStringLiteral("Text"), aTBCode, ASammlungID);
    Closing c(QY);
    QY.Open();
    // Returns an empty text when no row matches.
    return QY.Eof() ? QString() : QY.FieldByName(QStringLiteral("Text")).AsString();
}

QString TVLTextbausteine::GetTBTexte(const QString &codes)
{
    QString result;
    // "A+B" looks up A and B separately and joins their texts with a space through JoinNonEmpty.
    for (const QString &code : codes.split(QLatin1Char('+')))
        result = JoinNonEmpty(result, GetTBText(code), QStringLiteral(" "));
    return result;
}

QString TVLTextbausteine::GetTBFromCode(const QString &aTBCode)
{
    const QString text = GetTBTexte(aTBCode);
    // The recent list receives the raw text, with placeholders still in it. Only the return value
    // is expanded.
    ListeLetzteBausteineAdd(text);
    return TrimTBString(text);
}

namespace {

QString dateText(TDateTime date, const QString &format)
{
    // A date of 0 or less counts as missing and yields an empty text.
    return date <= 0 ? QString() : FormatDateTime(format, date);
}

// German genitive of a name: "Annas", but "Max’" for names ending in s, x, z or ß.
QString genitive(const QString &name)
{
    // An empty name gives an empty last character, so the result is just "s".
    const QString last = name.right(1).toLower();
    if (last == QLatin1String("s") || last == QLatin1String("x") || last == QLatin1String("z")
        || last == QStringLiteral("ß"))
        return name + QChar(0x2019);
    return name + QLatin1Char('s');
}

} // namespace

TBMergeValues TextModuleMergeValues(const TVLSchueler &p, const TVLSchule &s)
{
    // These are FormatDateTime patterns, where "mm" after "dd" is the month.
    const QString day = QStringLiteral("dd.mm.yyyy");
    const QString year = QStringLiteral("yyyy");
    TBMergeValues v;
    v.Geschlecht = p.Geschlecht;
    v.values = {
        {QStringLiteral("<Schülername>"), p.Name},
        {QStringLiteral("<Schülernames>"), genitive(p.Name)},
        {QStringLiteral("<Schülervorname>"), p.Vorname},
        {QStringLiteral("<Schülervorname1>"), GetToken(p.Vorname, QLatin1Char(' '), 1)},
        {QStringLiteral("<Schülervornames>"), genitive(p.Vorname)},
        {QStringLiteral("<SchülerGeburtsjahr>"), dateText(p.Geburtsdatum, year)},
        {QStringLiteral("<SchülerGeburtsdatum>"), dateText(p.Geburtsdatum, day)},
        {QStringLiteral("<SchülerGeburtsort>"), p.Geburtsort},
        {QStringLiteral("<SchülerEinschuldatum>"), dateText(p.Einschuldatum, day)},
        {QStringLiteral("<SchülerEinschuljahr>"), QString::number(p.Einschuljahr)},
        {QStringLiteral("<SchülerZugangdatum>"), dateText(p.Zugangdatum, day)},
        {QStringLiteral("<SchülerZugangjahr>"), dateText(p.Zugangdatum, year)},
        {QStringLiteral("<SchülerAbgangdatum>"), dateText(p.Abgangdatum, day)},
        {QStringLiteral("<SchülerAbgangjahr>"), dateText(p.Abgangdatum, year)},
        {QStringLiteral("<SchülerSchulform>"), p.Schulform},
        {QStringLiteral("<SchülerStufe>"), QString::number(p.Stufe)},
        {QStringLiteral("<SchülerNeueStufe>"), QString::number(p.Stufe + 1)},
        {QStringLiteral("<NeueStufe>"), QString::number(p.Stufe + 1)},
        {QStringLiteral("<SchülerKlasse>"), p.Klasse},
        {QStringLiteral("<SchülerAbschlussKZ>"), p.Abschluss},
        {QStringLiteral("<SchülerAbschluss>"), QualificationLabel(p.Abschluss)},
        {QStringLiteral("<SchülerAusbildungsberuf>"),
         SelectGenderText(PickListLabel(QStringLiteral("BERUF"), p.AusbildungsberufKZ),
                          p.Geschlecht, QLatin1Char('/'))},
        {QStringLiteral("<Schulname1>"), s.schulname1},
        {QStringLiteral("<Schulname2>"), s.schulname2},
        {QStringLiteral("<Schulname3>"), s.schulname3},
        {QStringLiteral("<SchuleStrasse>"), s.strasse},
        {QStringLiteral("<SchulePLZ>"), s.plz},
        {QStringLiteral("<SchuleOrt>"), s.ort},
        {QStringLiteral("<SchuleTelefon>"), s.telefon},
        {QStringLiteral("<SchuleEMail>"), s.email},
        {QStringLiteral("<SchuleInternet>"), s.internet},
        {QStringLiteral("<Schuljahr>"), s.Schuljahr},
        {QStringLiteral("<Halbjahr>"), QString::number(s.Halbjahr)},
        {QStringLiteral("<Konferenzdatum>"), dateText(s.DatZeugniskonferenz, day)},
        {QStringLiteral("<DatumZeugniskonferenz>"), dateText(s.DatZeugniskonferenz, day)},
        {QStringLiteral("<DatumZeugnisausgabe>"), dateText(s.DatZeugnisausgabe, day)},
        {QStringLiteral("<Unterrichtsbeginn>"), s.Unterrichtsbeginn},
        {QStringLiteral("<Elternsprechtag>"), s.Elternsprechtag},
    };
    return v;
}

QString TVLTextbausteine::TrimTBString(const QString &text) const
{
    if (isFormatted(text))
        return text;
    // Without a MergeValues provider, Geschlecht stays empty, so the two-form pass below chooses
    // the non-male form.
    TBMergeValues merge = MergeValues ? MergeValues() : TBMergeValues();
    const TDateTime today = Date();
    // The date placeholders come after the pupil and school values, so they are replaced last,
    // using the current date.
    merge.values.append(
        {QStringLiteral("<Datum>"), FormatDateTime(QStringLiteral("dd.mm.yyyy"), today)});
    merge.values.append({QStringLiteral("<Jahr>"), FormatDateTime(QStringLiteral("yyyy"), today)});
    merge.values.append({QStringLiteral("<Monat>"), FormatDateTime(QStringLiteral("mmmm"), today)});
    merge.values.append({QStringLiteral("<Tag>"), FormatDateTime(QStringLiteral("dddd"), today)});
    QString s = text;
    for (const auto &[placeholder, value] : merge.values)
        s.replace(placeholder, value);
    // Checked again because a merged value can itself carry a format marker. A text formatted that
    // way skips the two-form pass.
    if (!isFormatted(s))
        s = chooseForms(s, merge.Geschlecht.toUpper() == QLatin1String("M"));
    // The "\r\n" pairs must be handled before lone "\r". In the reverse order, "\r\n" would become
    // "\n\n".
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only one trailing line break is removed. "abc\n\n" becomes "abc\n".
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    return s;
}

// ---- working record ----

void TVLTextbausteine::ABausteinLoadID(int ATBID)
{
    // The defaults come from the current selection. An unknown ID therefore leaves ID -1 with the
    // selection's collection, group, area and rating.
    ABaustein.Clear();
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = AGruppeID;
    ABaustein.Bereich = ABereich;
    ABaustein.Wertung = AWertung;
    {
        // The inner scope closes QY as soon as the row has been read.
        Closing c(QY);
        QY.SQLClear();
        QY.SQLAdd(QStringLiteral("SELECT * FROM Textbausteine WHERE ID=:TBID"));
        QY.ParamByName(QStringLiteral("TBID")).SetAsInteger(ATBID);
        QY.Open();
        if (!QY.Eof()) {
            ABaustein.ID = QY.FieldByName(QStringLiteral("ID")).AsInteger();
            ABaustein.SammlungID = QY.FieldByName(QStringLiteral("SammlungID")).AsInteger();
            ABaustein.GruppeID = QY.FieldByName(QStringLiteral("GruppeID")).AsInteger();
            ABaustein.M = QY.FieldByName(QStringLiteral("M")).AsBoolean();
            ABaustein.Code = QY.FieldByName(QStringLiteral("KZ")).AsString();
            ABaustein.Text = QY.FieldByName(QStringLiteral("Text")).AsString();
            ABaustein.Format = QY.FieldByName(QStringLiteral("Format")).AsString();
            ABaustein.Bereich = QY.FieldByName(QStringLiteral("Fachbereich")).AsString();
            ABaustein.Wertung = QY.FieldByName(QStringLiteral("Wertung")).AsInteger();
        }
    }
    // The selection follows the loaded module, so the next new module starts with the same area
    // and rating.
    ABereich = ABaustein.Bereich;
    AWertung = ABaustein.Wertung;
}

// The flags must match those given to writeABaustein. Each named parameter must exist in the SQL
// built there.
void TVLTextbausteine::bindModule(db::Query &q, bool withMark, bool withFormat) const
{
    const TVLTextbaustein &b = ABaustein;
    q.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(b.SammlungID);
    q.ParamByName(QStringLiteral("GruppeID")).SetAsInteger(b.GruppeID);
    if (withMark)
        q.ParamByName(QStringLiteral("M")).SetAsBoolean(b.M);
    q.ParamByName(QStringLiteral("Fachbereich")).SetAsString(b.Bereich);
    q.ParamByName(QStringLiteral("KZ")).SetAsString(b.Code);
    q.ParamByName(QStringLiteral("Text")).SetAsString(b.Text);
    if (withFormat)
        q.ParamByName(QStringLiteral("Format")).SetAsString(b.Format);
    q.ParamByName(QStringLiteral("Wertung")).SetAsInteger(b.Wertung);
}

// Updates the target row or inserts ABaustein; the mark and the format only where the caller
// writes them (the imports leave an existing mark alone).
int TVLTextbausteine::writeABaustein(int targetId, bool withMark, bool withFormat)
{
    Closing c(QY);
    QY.SQLClear();
    // The column list drives both forms of the statement. With both flags false, the columns are
    // SammlungID, GruppeID, Fachbereich, KZ, Text and Wertung.
    QStringList cols = {QStringLiteral("SammlungID"), QStringLiteral("GruppeID")};
    if (withMark)
        cols << QStringLiteral("M");
    cols << QStringLiteral("Fachbereich") << QStringLiteral("KZ") << QStringLiteral("Text");
    if (withFormat)
        cols << QStringLiteral("Format");
    cols << QStringLiteral("Wertung");
    if (targetId >= 0) {
        QStringList sets;
        for (const QString &col : cols)
            sets << col + QStringLiteral("=:") + col;
        QY.SQLAdd(QStringLiteral("UPDATE Textbausteine SET"));
        QY.SQLAdd(sets.join(QStringLiteral(", ")));
        QY.SQLAdd(QStringLiteral("WHERE ID=") + QString::number(targetId));
    } else {
        QY.SQLAdd(QStringLiteral("INSERT INTO Textbausteine ("));
        QY.SQLAdd(cols.join(QStringLiteral(", ")));
        QY.SQLAdd(QStringLiteral(") VALUES ("));
        // ":" + join(", :") produces ":SammlungID, :GruppeID, ...", one placeholder per column in
        // the same order.
        QY.SQLAdd(QStringLiteral(":") + cols.join(QStringLiteral(", :")));
        QY.SQLAdd(QStringLiteral(")"));
    }
    bindModule(QY, withMark, withFormat);
    QY.ExecSQL();
    // Returns the number of rows the write changed.
    return QY.RowsAffected();
}

bool TVLTextbausteine::ABausteinSaveID(int ATBID)
{
    // An empty text writes nothing and returns false. A collection of 0 or less is stored as 1.
    if (ABaustein.Text.isEmpty())
        return false;
    if (ABaustein.SammlungID <= 0)
        ABaustein.SammlungID = 1;
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral("SELECT ID FROM Textbausteine WHERE ID=:TBID"));
    QY.ParamByName(QStringLiteral("TBID")).SetAsInteger(ATBID);
    // The target is the row with ATBID if it exists. Otherwise it is the row with the same code in
    // the module's collection. Otherwise it is -1, which means insert.
    int target = firstId(QY);
    if (target < 0 && !ABaustein.Code.isEmpty())
        target = GetBausteinIDFromCode(ABaustein.Code, ABaustein.SammlungID);
    writeABaustein(target, true, true);
    // Adds a new area to Bereiche without rereading the table.
    if (!ABaustein.Bereich.isEmpty() && !Bereiche.contains(ABaustein.Bereich))
        Bereiche.append(ABaustein.Bereich);
    return true;
}

int TVLTextbausteine::AddTBABaustein()
{
    // Writes the mark and the format as well. The imports call addByCode with their own flags
    // instead.
    return addByCode(true, true);
}

int TVLTextbausteine::addByCode(bool withMark, bool withFormat)
{
    if (ABaustein.Text.isEmpty())
        return 0;
    if (ABaustein.SammlungID <= 0)
        ABaustein.SammlungID = 1;
    QY.SQLClear();
    QY.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(ABaustein.SammlungID);
    if (!ABaustein.Code.isEmpty()) {
        // The code match here is UPPER(KZ) against UpperAZ only, within the module's collection.
        QY.SQLAdd(QStringLiteral(
            "SELECT ID FROM Textbausteine WHERE (SammlungID=:SammlungID) AND (UPPER(KZ)=:KZ)"));
        QY.ParamByName(QStringLiteral("KZ")).SetAsString(UpperAZ(ABaustein.Code));
    } else {
        QY.SQLAdd(QStringLiteral(
            "SELECT ID FROM Textbausteine WHERE (SammlungID=:SammlungID) AND (Text=:Text)"));
        // A module without a code counts as the same when its text is equal in the same
        // collection.
        QY.ParamByName(QStringLiteral("Text")).SetAsString(ABaustein.Text);
    }
    const int target = firstId(QY);
    writeABaustein(target, withMark, withFormat);
    return 1;
}

void TVLTextbausteine::AddTBString(const QString &aCode, const QString &aText,
                                   const QString &aBereich, int aWertung)
{
    // Clear sets M to false and ID to -1 before the selection and the given values are filled in.
    ABaustein.Clear();
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = AGruppeID;
    ABaustein.Code = aCode;
    ABaustein.Text = aText;
    ABaustein.Bereich = aBereich;
    ABaustein.Wertung = aWertung;
    AddTBABaustein();
}

namespace {

// Runs the prepared statement, closes q even on an exception, and returns the number of affected
// rows.
int exec(db::Query &q)
{
    Closing c(q);
    q.ExecSQL();
    return q.RowsAffected();
}

} // namespace

void TVLTextbausteine::BausteinMarkID(int ATBID, bool aM)
{
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral("UPDATE Textbausteine SET M=:Mark WHERE ID=:ID"));
    QY.ParamByName(QStringLiteral("Mark")).SetAsBoolean(aM);
    QY.ParamByName(QStringLiteral("ID")).SetAsInteger(ATBID);
    exec(QY);
}

// Only marked rows of the current collection move. The area list is then reread.
void TVLTextbausteine::BausteinMoveFachbereichMark(const QString &ANewFachbereich)
{
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral(
        "UPDATE Textbausteine SET Fachbereich=:Fachbereich WHERE (M=:MarkTrue) AND (SammlungID=:SammlungID)"));
    QY.ParamByName(QStringLiteral("Fachbereich")).SetAsString(ANewFachbereich);
    QY.ParamByName(QStringLiteral("MarkTrue")).SetAsBoolean(true);
    QY.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(ASammlungID);
    exec(QY);
    SetFachbereiche();
    // The selection's area follows the working record, not ANewFachbereich.
    ABereich = ABaustein.Bereich;
}

int TVLTextbausteine::DeleteBaustein(int aBausteinID)
{
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral("DELETE FROM Textbausteine WHERE ID = :TBID"));
    QY.ParamByName(QStringLiteral("TBID")).SetAsInteger(aBausteinID);
    return exec(QY);
}

// There is no collection filter, so marked rows of every collection are deleted.
int TVLTextbausteine::DeleteBausteinAllMark()
{
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral("DELETE FROM Textbausteine WHERE M = :MarkTrue"));
    QY.ParamByName(QStringLiteral("MarkTrue")).SetAsBoolean(true);
    const int n = exec(QY);
    SetFachbereiche();
    return n;
}

// The first parameter is ignored, and the current collection ASammlungID is used instead.
int TVLTextbausteine::DeleteBausteinFachbereich(int, const QString &AFachbereich)
{
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral(
        "DELETE FROM Textbausteine WHERE SammlungID = :SammlungID AND Fachbereich = :Fachbereich"));
    QY.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(ASammlungID);
    QY.ParamByName(QStringLiteral("Fachbereich")).SetAsString(AFachbereich);
    const int n = exec(QY);
    SetFachbereiche();
    return n;
}

int TVLTextbausteine::DeleteAll(int ADelSammlung)
{
    QY.SQLClear();
    // A negative value deletes every row. Any other value deletes only that collection.
    if (ADelSammlung < 0)
        QY.SQLAdd(QStringLiteral("DELETE FROM Textbausteine"));
    else
        QY.SQLAdd(QStringLiteral("DELETE FROM Textbausteine WHERE SammlungID=")
                  + QString::number(ADelSammlung));
    const int n = exec(QY);
    // Both lists are reread because whole collections and areas may have disappeared.
    SetSammlungen();
    SetFachbereiche();
    return n;
}

// Neither this method nor DeleteBausteineGruppe uses its bool or refreshes Sammlungen or Bereiche.
int TVLTextbausteine::DeleteBausteineSammlung(int aSammlungID, bool)
{
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral("DELETE FROM Textbausteine WHERE SammlungID=:SammlungID"));
    QY.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(aSammlungID);
    return exec(QY);
}

int TVLTextbausteine::DeleteBausteineGruppe(int aGruppeID, bool)
{
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral("DELETE FROM Textbausteine WHERE GruppeID =")
              + QString::number(aGruppeID));
    return exec(QY);
}

void TVLTextbausteine::SetSammlungen()
{
    Sammlungen.clear();
    Closing c(QY);
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral("SELECT SammlungID FROM Textbausteine"));
    QY.SQLAdd(QStringLiteral("GROUP BY SammlungID ORDER BY SammlungID"));
    QY.Open();
    // Each distinct SammlungID appears once, in ascending order, stored as text.
    for (; !QY.Eof(); QY.Next())
        Sammlungen.append(
            QString::number(QY.FieldByName(QStringLiteral("SammlungID")).AsInteger()));
}

void TVLTextbausteine::SetFachbereiche()
{
    Bereiche.clear();
    Closing c(QY);
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral("SELECT Fachbereich FROM Textbausteine"));
    // With a current collection of 0 or less, areas from every collection are listed.
    if (ASammlungID > 0) {
        QY.SQLAdd(QStringLiteral("WHERE SammlungID=:SammlungID"));
        QY.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(ASammlungID);
    }
    QY.SQLAdd(QStringLiteral("GROUP BY Fachbereich ORDER BY Fachbereich"));
    QY.Open();
    for (; !QY.Eof(); QY.Next()) {
        const QString area = QY.FieldByName(QStringLiteral("Fachbereich")).AsString();
        // Rows without an area are left out of Bereiche.
        if (!area.isEmpty())
            Bereiche.append(area);
    }
}

void TVLTextbausteine::ListeLetzteBausteineAdd(const QString &aBaustein)
{
    if (aBaustein.isEmpty())
        return;
    // The loop walks backwards so that removeAt does not skip the entry after a removed one. All
    // case-insensitive duplicates go.
    for (qsizetype i = ListeLetzteBausteine.size() - 1; i >= 0; --i)
        if (ListeLetzteBausteine[i].compare(aBaustein, Qt::CaseInsensitive) == 0)
            ListeLetzteBausteine.removeAt(i);
    // The newest entry goes first. The list can exceed the limit by one at most, so a single
    // removeLast keeps it at 20.
    ListeLetzteBausteine.prepend(aBaustein);
    if (ListeLetzteBausteine.size() > RecentListSize)
        ListeLetzteBausteine.removeLast();
}

// ---- set-up ----

bool TVLTextbausteine::Setup()
{
    // QY must have its connection before any statement below runs.
    QY.setConnection(&dmData->DataBase);
    RunSQLResource(QY, QStringLiteral("SQL_DBISAM_CreateTables_Textbau"));
    // A failure while reading the lists is shown to the user and does not abort set-up.
    try {
        SetSammlungen();
        SetFachbereiche();
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Fehler beim Erstellen der Textbausteintabellen"), e);
    }
    // The folder file is used only when the table is empty. It goes into collection 1 with group
    // 0, and the file's areas are kept.
    if (TBAnzahl() <= 0) {
        const QString tbs =
            QDir(Prog->DataDir() + Prog->DataBase()).filePath(QStringLiteral("Textbausteine.tbs"));
        if (QFileInfo::exists(tbs)) {
            try {
                ImportTBS(tbs, 1, 0, QString());
            } catch (const std::exception &e) {
                ui::showError(QStringLiteral("Fehler bei Übernahme der Textbausteine ") + tbs, e);
            }
        }
    }
    // Tried only when the table is still empty. The .vltbs sample takes precedence over the .db
    // one. Collection -1 keeps the file's own collections.
    if (TBAnzahl() <= 0) {
        QString sample = Prog->ProgDir() + QStringLiteral("Mustertextbausteine.vltbs");
        if (!QFileInfo::exists(sample))
            sample = Prog->ProgDir() + QStringLiteral("Mustertextbausteine.db");
        if (QFileInfo::exists(sample)) {
            try {
                ImportSQLite(sample, -1, 0, QString());
            } catch (const std::exception &e) {
                ui::showError(
                    QStringLiteral("Fehler bei Übernahme der Mustertextbausteine ") + sample, e);
            }
        }
    }
    // The lists are reread because the imports may have added collections and areas. Set-up
    // returns true even after shown errors.
    SetSammlungen();
    SetFachbereiche();
    return true;
}

void InitTextbausteineUnit()
{
    TextModuleStore = new TVLTextbausteine;
    // The pupil and the school in hand are read at each expansion, so the values are always
    // those of the record loaded last.
    TextModuleStore->MergeValues = [] {
        // Values are supplied only when both Pupil and School are set. Otherwise the result is
        // empty, so only the date placeholders expand.
        return Pupil && School ? TextModuleMergeValues(*Pupil, *School) : TBMergeValues();
    };
}

void DoneTextbausteineUnit()
{
    // Any pointer to the store kept elsewhere is dangling after this call.
    delete TextModuleStore;
    TextModuleStore = nullptr;
}
