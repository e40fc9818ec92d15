#pragma once
// Participants from a dBase IV file, such as a pupil list of a school administration program:
// several column names are known for each participant field, every record is matched against
// the participants by name and given name, and a match is updated, anything else appended,
// through the data module's participant cursor, so the row rules derive age, age group and
// class. The whole file is read and checked before anything is written; the import then runs in
// one transaction, which an error midway rolls back whole.

#include "platform/db/Table.h"
#include "storage/DataRowRules.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace dbfimport {

struct Result {
    int inserted = 0; // zInsert
    int updated = 0;  // zEdit
    int skipped = 0;  // zFault
    // Every record not taken, with its reason.
    QList<rowrules::RefusedRow> refused;
};

// Told after each record with the number of records done and the participant's name; may let
// pending window messages run.
using Progress = std::function<void(int done, const QString &name)>;

// The sex code of a dBase value: "M" in any case, "männlich" or "j" in any case give "M", every
// other text "W".
QString SexOf(const QString &value);

// The participants of a dBase file, read whole and checked before anything is written.
class DbfParticipants {
public:
    // Reads the file; a file that is no sound dBase table throws platform::Error with a German
    // message. Records marked deleted are left out.
    explicit DbfParticipants(const QString &fileName);
    ~DbfParticipants();
    DbfParticipants(const DbfParticipants &) = delete;
    DbfParticipants &operator=(const DbfParticipants &) = delete;

    // The records to import.
    int count() const;

    // Imports every record into the participant cursor, after emptying the participant table
    // when emptyFirst is set. Errors that are no fault of a record (a lock, a full disk) throw
    // after everything, the emptying included, has been rolled back.
    Result importInto(db::Table &tb, bool emptyFirst, const Progress &progress = {}) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace dbfimport
