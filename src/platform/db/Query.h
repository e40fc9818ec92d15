#pragma once
// An SQL statement in SQLite's own dialect with ":name" parameters. A select is read into
// memory on Open and walked with First/Next/Eof and FieldByName; anything else runs with ExecSQL.
// Several statements separated by ";" run as one script.

#include "platform/db/Connection.h"
#include "platform/db/Field.h"

#include <QMap>

namespace db {

class Param {
public:
    explicit Param(const QString &name = QString()) : m_name(name) {}
    const QString &Name() const { return m_name; }
    void SetValue(const QVariant &v) { m_value = v; }
    void SetAsString(const QString &v) { m_value = QVariant(v); }
    void SetAsInteger(qint64 v) { m_value = QVariant(v); }
    void SetAsBoolean(bool v) { m_value = QVariant(v); }
    void SetAsFloat(double v) { m_value = QVariant(v); }
    void SetAsDateTime(TDateTime v) { m_value = QVariant(double(v)); }
    void SetAsBlob(const QByteArray &v) { m_value = QVariant(v); }
    void Clear() { m_value = QVariant(); }
    const QVariant &Value() const { return m_value; }

private:
    QString m_name;
    QVariant m_value;
};

class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Query() override;

    void setConnection(Connection *c);
    Connection *connection() const { return m_conn; }

    // Statement text, line by line as the callers build it.
    void SQLClear();
    void SQLAdd(const QString &line);
    void setSQL(const QString &text);
    QString SQLText() const { return m_sql.join(QLatin1Char('\n')); }

    // Parameters named in the text (":Name"); found case-insensitively, created on first use.
    Param &ParamByName(const QString &name);
    void ClearParams();

    void Prepare(); // checks the statement once (the script's statements)
    void Open();    // runs a select (last statement of a script) and reads its rows
    void ExecSQL(); // runs the statement(s); RowsAffected afterwards
    void Close();
    bool Active() const override { return m_active; }
    int RowsAffected() const { return m_rowsAffected; }

    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    int RecNo() const override { return m_rows.isEmpty() ? 0 : m_pos + 1; }
    int RecordCount() const override { return int(m_rows.size()); }

    QVariant fieldValue(int index) const override;
    void setFieldValue(int index, const QVariant &v) override;

    // Value of a field in any row (report engines walk rows without moving the cursor).
    QVariant valueAt(int row, int field) const;
    void connectionGone();

private:
    void run(bool wantRows);
    QStringList splitStatements() const;

    Connection *m_conn = nullptr;
    QStringList m_sql;
    QMap<QString, Param> m_params; // upper-case name
    // Each row packed as the table cursor keeps its rows (one allocation per row); a value is
    // built only when it is read. A report over 100,000 rows of hundreds of columns otherwise
    // held tens of millions of values.
    QVector<QByteArray> m_rows;
    int m_columns = 0;
    int m_pos = 0;
    bool m_active = false;
    int m_rowsAffected = 0;
};

} // namespace db
