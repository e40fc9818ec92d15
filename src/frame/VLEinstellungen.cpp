/*
 * Keeps typed settings and pick lists in the Einstellungen table of the open database through one
 * shared query, QY, so no two of these calls may overlap. Each method closes QY, gives it new SQL,
 * runs it and closes it again. Setup binds the store to a connection and forgets what was known
 * before. Typed writes go through writeValue and typed reads through readTyped, and both record in
 * m_known what this instance last saw of each setting; writeValue uses that record to leave out
 * writes that would only restate it. Pick lists are read with fill, replaced by the import methods
 * and shown or edited in modal windows.
 */
#include "frame/VLEinstellungen.h"

#include "frame/DLGAuswahldatenDBEdit.h"
#include "frame/DLGAuswahldatenDBSelect.h"
#include "frame/VLAuswahldatenDBPrint.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "frame/VLWaitInfo.h"
#include "platform/os/Resources.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>

// Created by InitOptionsUnit and freed by DoneOptionsUnit; null outside that span.
TVLOptions *Options = nullptr;

namespace {

// Compared exactly, with case, by the count and delete methods to mean every row.
const QString AlleMarker = QStringLiteral("<ALLE>");

} // namespace

TVLOptions::TVLOptions() = default;

TVLOptions::~TVLOptions()
{
    // Detaches the query from the connection before the members are destroyed.
    QY.setConnection(nullptr);
}

bool TVLOptions::Setup(db::Connection *connection)
{
    // What was known of the previous database says nothing about this one.
    m_known.clear();
    // The connection is kept even when it is null or closed, so Ready and databaseOpen decide on
    // each call whether there is anything to work on.
    m_conn = connection;
    QY.setConnection(connection);
    if (!connection || !connection->isOpen())
        return true;
    if (connection->isReadOnly())
        return true; // a write-protected database keeps what it has
    // The resource's text runs as a single statement. A missing or unreadable resource is an
    // error, because without the table every typed read would only give defaults.
    const QString path = os::findResource(QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen"));
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw EVLError(QStringLiteral(
            "Die Ressource \"SQL_DBISAM_CreateTables_Einstellungen\" wurde nicht gefunden."));
    // Ends any statement still open on the shared query before it is given the script.
    QY.Close();
    guarded([&] {
        QY.setSQL(QString::fromUtf8(f.readAll()));
        QY.ExecSQL();
    });
    QY.Close();
    return true;
}

bool TVLOptions::Ready() const
{
    // Needs the table itself, so an open database without the settings table counts as not ready.
    return m_conn && m_conn->isOpen() && m_conn->tableExists(TableName);
}

bool TVLOptions::databaseOpen() const
{
    // a write-protected database without a settings table reads as defaults
    return Prog && Prog->DBOpen && Ready();
}

void TVLOptions::prepare(const QString &sql)
{
    // Every statement on the shared query starts from a closed query with empty SQL, so text from
    // an earlier call cannot run along.
    QY.Close();
    QY.SQLClear();
    QY.SQLAdd(sql);
}

void TVLOptions::bindKatName(const QString &kat, const QString &name)
{
    QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(kat);
    QY.ParamByName(QStringLiteral("Name")).SetAsString(name);
}

template <class Work>
void TVLOptions::guarded(Work work)
{
    // The caller's own Close after guarded is skipped when the exception leaves, so without this
    // Close a failing statement would leave QY open. The exception itself is passed on unchanged.
    try {
        work();
    } catch (...) {
        QY.Close();
        throw;
    }
}

namespace {

QString knownKey(const QString &kat, const QString &name)
{
    // The two parts are joined with the control character 0x1F, so category "AB" with name "C" and
    // category "A" with name "BC" give different keys. DeleteEinstellungenKategorie relies on
    // every key of a category starting with the category followed by this character.
    return kat + QChar(0x1f) + name;
}

int typOfColumn(const char *column)
{
    // A column's position is the type number that the typed writes store in Typ, so "VDT" gives 4.
    // No column has type 5, and an unknown column gives -1.
    static const char *const columns[] = {"VS", "VI", "VB", "VF", "VDT", "", "VTXT", "VBLB"};
    for (int t = 0; t < 8; ++t)
        if (qstrcmp(columns[t], column) == 0)
            return t;
    return -1;
}

bool sameValue(int typ, const QVariant &a, const QVariant &b)
{
    // Date-times are kept to the millisecond.
    if (typ == 4)
        return qRound64(a.toDouble() * 86400000.0) == qRound64(b.toDouble() * 86400000.0);
    return a == b;
}

} // namespace

void TVLOptions::RememberAsRead(const std::function<void()> &writes)
{
    // The previous flag is restored rather than cleared, so nested calls keep remembering until
    // the outermost one ends. An exception from writes restores it as well.
    const bool before = m_remembering;
    m_remembering = true;
    try {
        writes();
    } catch (...) {
        m_remembering = before;
        throw;
    }
    m_remembering = before;
}

void TVLOptions::remember(const QString &kat, const QString &name, int typ, const QVariant &value,
                          bool exists)
{
    // Replaces any earlier record of the same setting.
    m_known.insert(knownKey(kat, name), Known{typ, value, exists});
}

template <class Bind>
void TVLOptions::writeValue(const QString &kat, const QString &name, int typ, const char *column,
                            const QVariant &value, Bind bind)
{
    const QString key = knownKey(kat, name);
    const auto known = m_known.constFind(key);
    // Whether the row exists comes from the record when there is one. Otherwise the database is
    // asked, and the row counts as missing while no database is open.
    if (m_remembering) {
        // Nothing is written: the value is noted as the one this instance holds of the setting.
        const bool exists = known != m_known.constEnd()
                                ? known->exists
                                : databaseOpen() && GetIDFromName(kat, name) >= 0;
        remember(kat, name, typ, value, exists);
        return;
    }
    // a write-protected database keeps its settings (the user was told when it was opened)
    if (!databaseOpen() || m_conn->isReadOnly())
        return;
    // Only what this instance changed is written: a value as it was last read or written may
    // meanwhile have been changed by another user, whose change must stay. A setting that was
    // missing is added with its value unless another user has added it since.
    const int existing = GetIDFromName(kat, name);
    // Suppose a setting read as missing with default 10 is recorded as type 1, value 10, not
    // existing. A later WriteDBInteger of 10 is left out only if a row has appeared since;
    // otherwise it inserts the 10. A setting read as 5 and written as 5 is left out, while writing
    // 6 updates it. A different type always forces a write.
    if (known != m_known.constEnd() && known->typ == typ && sameValue(typ, known->value, value)
        && (known->exists || existing >= 0))
        return;
    const int id = existing;
    const QString col = QString::fromLatin1(column);
    QY.Close();
    QY.SQLClear();
    // With no row, the INSERT fills only the column of this type. An existing row gets Kategorie,
    // Name, Typ and that one column rewritten, and its other value columns stay as they are.
    if (id < 0) {
        QY.SQLAdd(
            QStringLiteral(
                "INSERT INTO Einstellungen (Kategorie, Name, Typ, %1) VALUES (:Kategorie, :Name, :Typ, :%1)")
                .arg(col));
    } else if (col == u"VBLB") {
        QY.SQLAdd(QStringLiteral(
            "UPDATE Einstellungen SET Kategorie=:Kategorie, Name=:Name, Typ=:Typ, VBLB=:VBLB WHERE ID=:ID"));
        QY.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    } else {
        QY.SQLAdd(
            QStringLiteral(
                "UPDATE Einstellungen SET Kategorie=:Kategorie, Name=:Name, Typ=:Typ, %1=:%1 WHERE ID=")
                .arg(col)
            + QString::number(id));
    }
    QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(kat);
    QY.ParamByName(QStringLiteral("Name")).SetAsString(name);
    QY.ParamByName(QStringLiteral("Typ")).SetAsInteger(typ);
    // The value's parameter has the same name as its column, so the type-specific lambda binds to
    // it here.
    bind(QY.ParamByName(col));
    guarded([this] { QY.ExecSQL(); });
    QY.Close();
    // After a write the row is known to exist and to hold this value, so repeating the same write
    // is left out. Only statements actually run are counted; skipped and remembered writes are
    // not.
    remember(kat, name, typ, value, true);
    ++m_writes;
}

void TVLOptions::WriteDBString(const QString &k, const QString &n, const QString &v)
{
    writeValue(k, n, 0, "VS", QVariant(v), [&](db::Param &p) { p.SetAsString(v); });
}

void TVLOptions::WriteDBInteger(const QString &k, const QString &n, int v)
{
    writeValue(k, n, 1, "VI", QVariant(v), [&](db::Param &p) { p.SetAsInteger(v); });
}

void TVLOptions::WriteDBBool(const QString &k, const QString &n, bool v)
{
    writeValue(k, n, 2, "VB", QVariant(v), [&](db::Param &p) { p.SetAsBoolean(v); });
}

void TVLOptions::WriteDBFloat(const QString &k, const QString &n, double v)
{
    writeValue(k, n, 3, "VF", QVariant(v), [&](db::Param &p) { p.SetAsFloat(v); });
}

void TVLOptions::WriteDBDateTime(const QString &k, const QString &n, TDateTime v)
{
    // The record holds the date-time as its day count, the form sameValue compares for type 4.
    writeValue(k, n, 4, "VDT", QVariant(double(v)), [&](db::Param &p) { p.SetAsDateTime(v); });
}

void TVLOptions::WriteDBTXT(const QString &k, const QString &n, const QString &v)
{
    writeValue(k, n, 6, "VTXT", QVariant(v), [&](db::Param &p) { p.SetAsString(v); });
}

// Characters outside Latin-1 do not survive toLatin1; ReadDBBLB turns the bytes back with
// fromLatin1.
void TVLOptions::WriteDBBLB(const QString &k, const QString &n, const QString &v)
{
    // stored as bytes of the 8-bit code page
    writeValue(k, n, 7, "VBLB", QVariant(v), [&](db::Param &p) { p.SetAsBlob(v.toLatin1()); });
}

bool TVLOptions::readValue(const QString &kat, const QString &name, const char *column)
{
    prepare(QStringLiteral("SELECT %1 FROM Einstellungen WHERE Kategorie=:Kategorie AND Name=:Name")
                .arg(QString::fromLatin1(column)));
    bindKatName(kat, name);
    guarded([this] { QY.Open(); });
    // True when a row exists. The query stays open on that row so the caller can take Fields(0),
    // and the caller must then close it.
    return !QY.IsEmpty();
}

template <class T, class Get>
T TVLOptions::readTyped(const QString &kat, const QString &name, const char *column, T def, Get get)
{
    // With no database or no table, the default is returned and nothing is recorded.
    if (!databaseOpen())
        return def;
    T r = def;
    const bool exists = readValue(kat, name, column);
    if (exists)
        r = get(QY.Fields(0));
    QY.Close();
    // Inside RememberAsRead, reads leave the records alone, so only the values the save routine
    // passes count as last seen. Outside it, each read records the value it returns, the default
    // included when the row is missing, together with whether the row existed.
    if (!m_remembering)
        remember(kat, name, typOfColumn(column), QVariant::fromValue(r), exists);
    return r;
}

QString TVLOptions::ReadDBString(const QString &k, const QString &n, const QString &def)
{
    return readTyped<QString>(k, n, "VS", def, [](const db::Field &f) { return f.AsString(); });
}

int TVLOptions::ReadDBInteger(const QString &k, const QString &n, int def)
{
    return readTyped<int>(k, n, "VI", def, [](const db::Field &f) { return f.AsInteger(); });
}

bool TVLOptions::ReadDBBool(const QString &k, const QString &n, bool def)
{
    return readTyped<bool>(k, n, "VB", def, [](const db::Field &f) { return f.AsBoolean(); });
}

double TVLOptions::ReadDBFloat(const QString &k, const QString &n, double def)
{
    return readTyped<double>(k, n, "VF", def, [](const db::Field &f) { return f.AsFloat(); });
}

TDateTime TVLOptions::ReadDBDateTime(const QString &k, const QString &n, TDateTime def)
{
    return readTyped<TDateTime>(k, n, "VDT", def,
                                [](const db::Field &f) { return f.AsDateTime(); });
}

QString TVLOptions::ReadDBTXT(const QString &k, const QString &n, const QString &def)
{
    return readTyped<QString>(k, n, "VTXT", def, [](const db::Field &f) { return f.AsString(); });
}

QString TVLOptions::ReadDBBLB(const QString &k, const QString &n, const QString &def)
{
    return readTyped<QString>(k, n, "VBLB", def,
                              [](const db::Field &f) { return QString::fromLatin1(f.AsBytes()); });
}

int TVLOptions::GetIDFromName(const QString &k, const QString &n)
{
    prepare(QStringLiteral(
        "SELECT ID FROM Einstellungen WHERE Kategorie = :Kategorie  AND Name = :Name"));
    bindKatName(k, n);
    // -1 means no row, and writeValue treats any negative result as missing.
    int r = -1;
    guarded([&] {
        QY.Open();
        if (!QY.IsEmpty())
            r = QY.FieldByName(QStringLiteral("ID")).AsInteger();
    });
    QY.Close();
    return r;
}

int TVLOptions::CountEinstellungenKategorie(const QString &k)
{
    QY.Close();
    QY.SQLClear();
    if (k == AlleMarker) {
        QY.SQLAdd(QStringLiteral("SELECT COUNT (ID) AS Anzahl FROM Einstellungen"));
    } else {
        QY.SQLAdd(QStringLiteral(
            "SELECT COUNT (ID) AS Anzahl FROM Einstellungen WHERE UPPER(Kategorie) =:Kategorie"));
        QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(k.toUpper());
    }
    // Stays 0 when the count query returns no row.
    int r = 0;
    guarded([&] {
        QY.Open();
        if (!QY.IsEmpty())
            r = QY.FieldByName(QStringLiteral("Anzahl")).AsInteger();
    });
    QY.Close();
    return r;
}

bool TVLOptions::DeleteEinstellung(const QString &k, const QString &n)
{
    prepare(
        QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie AND Name = :Name"));
    bindKatName(k, n);
    guarded([this] { QY.ExecSQL(); });
    QY.Close();
    // The record is dropped so that a later write of the same value is not skipped against a row
    // that is gone.
    m_known.remove(knownKey(k, n));
    return true;
}

void TVLOptions::DeleteEinstellungenKategorie(const QString &k)
{
    QY.Close();
    QY.SQLClear();
    if (k == AlleMarker) {
        QY.SQLAdd(QStringLiteral("DELETE FROM Einstellungen"));
    } else {
        QY.SQLAdd(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie"));
        QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(k);
    }
    guarded([this] { QY.ExecSQL(); });
    QY.Close();
    // Every record of the category begins with the category and the separator, so this prefix
    // matches exactly its settings. For "<ALLE>" all records go.
    const QString prefix = knownKey(k, QString());
    m_known.removeIf([&](const QHash<QString, Known>::iterator &it) {
        return k == AlleMarker || it.key().startsWith(prefix);
    });
}

QString TVLOptions::GetBezeichnungFromName(const QString &k, const QString &n)
{
    // Without a row the name itself is returned as its label.
    QString r = n;
    prepare(QStringLiteral(
        "SELECT VS FROM Einstellungen WHERE Kategorie = :Kategorie AND Name = :Name"));
    bindKatName(k, n);
    guarded([&] {
        QY.Open();
        if (!QY.IsEmpty())
            r = QY.FieldByName(QStringLiteral("VS")).AsString();
    });
    QY.Close();
    return r;
}

QString TVLOptions::GetNameFromBezeichnung(const QString &k, const QString &b)
{
    // Without a row the label itself is returned. When several codes share the label, the first
    // row the query yields wins.
    QString r = b;
    prepare(
        QStringLiteral("SELECT Name FROM Einstellungen WHERE Kategorie = :Kategorie AND VS = :VS"));
    QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(k);
    QY.ParamByName(QStringLiteral("VS")).SetAsString(b);
    guarded([&] {
        QY.Open();
        if (!QY.IsEmpty())
            r = QY.FieldByName(QStringLiteral("Name")).AsString();
    });
    QY.Close();
    return r;
}

void TVLOptions::fill(QStringList &list, const QString &sql, const QString &kat,
                      const std::function<QString(db::Query &)> &line)
{
    // The list is emptied first. If the query fails, the list keeps the entries read up to that
    // point and the error is passed on.
    list.clear();
    prepare(sql);
    QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(kat);
    guarded([&] {
        QY.Open();
        for (QY.First(); !QY.Eof(); QY.Next())
            list << line(QY);
    });
    QY.Close();
}

bool TVLOptions::AuswahldatenSetStringsKZ(QStringList &s, const QString &k, const QString &leer)
{
    fill(
        s,
        QStringLiteral(
            "SELECT \"Pos\", Name, Kategorie FROM Einstellungen WHERE Kategorie = :Kategorie ORDER BY \"Pos\",Name"),
        k, [](db::Query &q) { return q.FieldByName(QStringLiteral("Name")).AsString(); });
    // With leer "" and entries A and B, the list becomes "", A, B. If "" is already an entry,
    // nothing is added.
    if (leer != u"<Kein Leerstring>" && !s.contains(leer))
        s.insert(0, leer);
    return true;
}

bool TVLOptions::AuswahldatenSetStringsName(QStringList &s, const QString &k, const QString &)
{
    fill(
        s,
        QStringLiteral(
            "SELECT \"Pos\", Name, VS FROM Einstellungen WHERE Kategorie =:Kategorie ORDER BY \"Pos\",Name"),
        k, [](db::Query &q) { return q.FieldByName(QStringLiteral("VS")).AsString(); });
    return true;
}

bool TVLOptions::AuswahldatenSetStringsKZName(QStringList &s, const QString &k, const QString &)
{
    fill(
        s,
        QStringLiteral(
            "SELECT \"Pos\", Name, Kategorie, VS FROM Einstellungen WHERE Kategorie = :Kategorie ORDER BY \"Pos\",Name"),
        k, [](db::Query &q) {
            return q.FieldByName(QStringLiteral("Name")).AsString() + QLatin1Char('=')
                   + q.FieldByName(QStringLiteral("VS")).AsString();
        });
    return true;
}

void TVLOptions::AuswahldatenImportFromResTXT(const QString &AResName, const QString &AKategorie,
                                              int AMaxLengthKZ)
{
    WaitCursor cursor;
    const QString path = os::findResource(AResName);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw EVLError(QStringLiteral("Die Ressource \"%1\" wurde nicht gefunden.").arg(AResName));
    AuswahldatenImportFromText(QString::fromUtf8(f.readAll()), AKategorie, AMaxLengthKZ);
}

void TVLOptions::AuswahldatenImportFromText(const QString &AText, const QString &AKategorie,
                                            int AMaxLengthKZ)
{
    WaitCursor cursor;
    QString text = AText;
    // Lines are split at LF once CRLF has become LF. A final newline would leave one empty last
    // line, which is dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // The old entries of the category are deleted before any line is read, so an import whose
    // lines are all skipped leaves the category empty.
    prepare(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie"));
    QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(AKategorie);
    guarded([this] { QY.ExecSQL(); });
    QY.SQLClear();
    // One INSERT serves every line; only its parameters change.
    QY.SQLAdd(QStringLiteral(
        "INSERT INTO Einstellungen (Kategorie, Name, VS, Aktiv, Statistik, \"POS\") VALUES "
        "(:Kategorie, :Name, :VS, :Aktiv, :Statistik, :Pos)"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        QString code = GetToken(line, QLatin1Char(';'), 1);
        // A limit of 0 or less keeps the code whole.
        if (AMaxLengthKZ > 0)
            code = code.left(AMaxLengthKZ);
        QString label = GetToken(line, QLatin1Char(';'), 2);
        bool ok = false;
        // A missing or non-numeric third field gives statistic 0.
        int statistic = GetToken(line, QLatin1Char('#'), 3).trimmed().toInt(&ok);
        if (!ok)
            statistic = 0;
        // A label equal to its code counts as missing, so such a line is skipped, like one without
        // a code or a label.
        if (label == code)
            label.clear();
        if (code.isEmpty() || label.isEmpty())
            continue;
        QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(AKategorie);
        QY.ParamByName(QStringLiteral("Name")).SetAsString(code);
        QY.ParamByName(QStringLiteral("VS")).SetAsString(label);
        QY.ParamByName(QStringLiteral("Aktiv")).SetAsBoolean(true);
        QY.ParamByName(QStringLiteral("Statistik")).SetAsInteger(statistic);
        // Pos is the line index with skipped lines counted, so positions keep the order of the
        // text but can have gaps.
        QY.ParamByName(QStringLiteral("Pos")).SetAsInteger(i);
        try {
            QY.ExecSQL();
            ui::Ui().beep();
        } catch (const db::Error &) {
            // a single entry that cannot be stored does not stop the import
        }
    }
    QY.Close();
}

void TVLOptions::AuswahldatenImportFromStringList(const QStringList &AStringList,
                                                  const QString &AKategorie, int AMaxLengthKZ)
{
    WaitCursor cursor;
    if (Prog)
        Prog->ShowWaitInfo(QStringLiteral("Auswahldaten einfügen ") + AKategorie);
    // The wait info is hidden whenever the function leaves, also when an exception ends the
    // import.
    struct Hide {
        ~Hide()
        {
            if (Prog)
                Prog->HideWaitInfo();
        }
    } hide;
    // Goes through DeleteEinstellungenKategorie, so the records of the category are forgotten too.
    DeleteEinstellungenKategorie(AKategorie);
    QY.Close();
    QY.SQLClear();
    QY.SQLAdd(QStringLiteral(
        "INSERT INTO Einstellungen (Kategorie, Name, VS, Aktiv, Statistik, \"POS\") VALUES "
        "(:Kategorie, :Name, :VS, :Aktiv, :Statistik, :POS)"));
    for (int i = 0; i < AStringList.size(); ++i) {
        const QString &line = AStringList[i];
        QString code = GetToken(line, QLatin1Char('='), 1);
        if (AMaxLengthKZ > 0)
            code = code.left(AMaxLengthKZ);
        QString label = GetToken(line, QLatin1Char('='), 2);
        // Unlike the text import, a line whose label is missing or equal to its code is still
        // stored, with an empty label; only an empty code is skipped.
        if (label == code)
            label.clear();
        if (code.isEmpty())
            continue;
        QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(AKategorie);
        QY.ParamByName(QStringLiteral("Name")).SetAsString(code);
        QY.ParamByName(QStringLiteral("VS")).SetAsString(label);
        QY.ParamByName(QStringLiteral("Aktiv")).SetAsBoolean(true);
        QY.ParamByName(QStringLiteral("Statistik")).SetAsInteger(0);
        QY.ParamByName(QStringLiteral("POS")).SetAsInteger(i);
        try {
            QY.ExecSQL();
        } catch (const db::Error &) {
            // a single entry that cannot be stored does not stop the import
        }
    }
    QY.Close();
}

void TVLOptions::DLGAuswahldatenEdit(const QString &AKategorie, const QString &ABezeichung)
{
    TfrmDLGAuswahldatenDBEdit *window = nullptr;
    // The editor is shown over the active window, and its result is not used here.
    widgets::runModal(window, QApplication::activeWindow(), [&](TfrmDLGAuswahldatenDBEdit &w) {
        return w.execute(AKategorie, ABezeichung);
    });
}

QString TVLOptions::DLGAuswahldatenToString(const QString &AKategorie, const QString &AVorgabeKZ,
                                            bool AEinzelauswahl)
{
    TfrmDLGAuswahldatenDBSelect *window = nullptr;
    return widgets::runModal(window, QApplication::activeWindow(),
                             [&](TfrmDLGAuswahldatenDBSelect &w) {
                                 return w.execute(AKategorie, AVorgabeKZ, AEinzelauswahl);
                             });
}

bool TVLOptions::AuswahldatenPrint(const QString &AKategorie)
{
    QY.Close();
    QY.SQLClear();
    // Takes rows from every category except DATEI, compared without case, and narrows them to
    // AKategorie, compared exactly, when one is given. The alias gives the print window a field
    // Bezeichnung.
    QY.SQLAdd(QStringLiteral("SELECT *, VS AS Bezeichnung FROM Einstellungen"));
    QY.SQLAdd(QStringLiteral("WHERE UPPER(Kategorie) <> :KatDatei"));
    if (!AKategorie.isEmpty())
        QY.SQLAdd(QStringLiteral("AND Kategorie = :Kategorie"));
    QY.SQLAdd(QStringLiteral("ORDER BY Kategorie, \"POS\" ,Name"));
    QY.ParamByName(QStringLiteral("KatDatei")).SetAsString(QStringLiteral("DATEI"));
    if (!AKategorie.isEmpty())
        QY.ParamByName(QStringLiteral("Kategorie")).SetAsString(AKategorie);
    try {
        QY.Open();
    } catch (const db::Error &) {
        // the caller tells the user (an older table lacks a column such as POS)
        QY.Close();
        return false;
    }
    // The query must stay open while the print window reads from it. This guard closes it when the
    // function leaves, also on an exception.
    struct CloseQuery {
        db::Query &q;
        ~CloseQuery() { q.Close(); }
    } closeQuery{QY};
    if (!QY.IsEmpty()) {
        TfrmVLAuswahldatenDBPrint *window = nullptr;
        widgets::runModal(window, QApplication::activeWindow(),
                          [this](TfrmVLAuswahldatenDBPrint &w) { return w.execute(&QY); });
    }
    return true;
}

void InitOptionsUnit()
{
    // A second call keeps the existing instance.
    if (!Options)
        Options = new TVLOptions;
}

void DoneOptionsUnit()
{
    // Setting it back to null lets InitOptionsUnit create a new instance afterwards.
    delete Options;
    Options = nullptr;
}
