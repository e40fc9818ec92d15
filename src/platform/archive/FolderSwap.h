#pragma once
// Moving a staged tree of new files into a folder, all or nothing, in a way that neither a
// failure nor the end of the process in the middle can leave half done.
//
// The staging folder lies beside the target, in its nearest existing folder (the anchor), so
// that every file moves by renaming: ".pisto-entpacken-" and six letters or digits, a marker
// file written as it is made, and a lock on that marker while its run lives. The new tree waits
// in "neu" below it; the old files it replaces are set aside into "alt" before the new ones move
// in. Before the first rename the run writes down (synced) what it is about to move and where
// ("umzug.json"); a run that dies in the middle of its moves is thus finished or undone by the
// next one that looks (finishInterruptedSwaps). Where the file system keeps no locks, a staging
// folder counts as abandoned only when nothing in it changed for an hour. Leftovers of ours
// (marked staging folders without a write-down) go when abandoned; anything else, whatever its
// name, is never touched.

#include "platform/archive/ArchiveError.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace archive {

// A swap whose process ended while it moved its files into place, as the next run found it and
// what that run did.
struct InterruptedSwap {
    enum Outcome {
        // Not every new file had reached its place: those that had went back to the staging
        // folder, and every old file is at its place again.
        OldPutBack,
        // Every new file was at its place already: the swap is complete, the old files it had
        // set aside are removed.
        NewKept,
        // Some places could not be put back as they were (stuck): their old files still wait
        // in the staging folder, and the next run tries again.
        NotPutBack,
        // The write-down of the moves cannot be read, names places outside its folders or leaves
        // out a file waiting in the staging folder: nothing was touched.
        Unusable,
    };
    Outcome outcome = Unusable;
    QString stagingFolder;
    QString target;    // the folder the files were moving into
    QStringList paths; // every path the swap moved, relative to target, "/" between parts
    QStringList stuck; // NotPutBack: the places not as they were before, full paths
};

// Finishes or undoes every swap into the folder (or a folder below it) that was cut short while
// it moved its files, as its write-down in a staging folder of the folder says: when every new
// file is in place it is kept, else every old file goes back. Each step is a rename that the
// next run can repeat, so that a run cut short itself is finished by the next one. A staging
// folder whose run still lives (its lock is held, on this PC or another one sharing the folder)
// is left alone; where the file system keeps no locks, only one untouched for an hour counts as
// abandoned.
QVector<InterruptedSwap> finishInterruptedSwaps(const QString &folder);

// Removes what killed runs left in the folder: our own marked staging folders, the set-aside old
// files in them included, that hold no write-down of unfinished moves and whose run is gone (no
// lock held, and nothing in them changed for an hour: another PC may be at work in the same
// shared folder).
void removeStaleStaging(const QString &folder);

// A copy of the file at relPath (below folder, "/" between parts) that a swap set aside in one of
// its staging folders in folder and has not put back or removed yet, or empty when there is none.
// A staging folder of an older program without a marker counts as well.
QString setAsideCopy(const QString &folder, const QString &relPath);

// The hour rule: nothing at the path (or below it, for a folder) changed for an hour, so that no
// run is at work there any more.
bool untouchedForAnHour(const QString &path);

// A finished swap removes the old files it replaced in the background; this waits until every
// such removal is done (the end of the program waits by itself).
void waitForRemovals();

// The folder the staging folder for target goes into: target itself when it exists, else its
// nearest existing parent.
QString stagingAnchor(const QString &target);

class StagingFolder;

// One swap into target: made with its staging folder (marked and locked) in anchor, filled by
// the caller below stage(), then moved into place by commit(). Destroyed without a commit, or
// after a commit that failed with every old file back, it leaves nothing behind.
class FolderSwap {
public:
    // Throws Error::Io when the staging folder cannot be made.
    FolderSwap(const QString &anchor, const QString &target);
    ~FolderSwap();
    FolderSwap(const FolderSwap &) = delete;
    FolderSwap &operator=(const FolderSwap &) = delete;

    // Where the new tree goes, laid out as target.
    QString stage() const;

    // Moves the staged tree into place, all or nothing across files: every staged file over its
    // namesake (set aside first), every staged folder that target lacks whole; files the tree
    // does not hold are not touched. Refuses (Error::Io, nothing moved) a staged file where a
    // folder is or a staged folder where a file or a link is. When a step fails, every old file
    // goes back and the error says whether that succeeded; old files that could not go back stay
    // in the staging folder with the write-down, for the next run. The old files it replaced are
    // removed in the background (waitForRemovals).
    void commit();

private:
    QString m_anchor;
    QString m_target;
    std::unique_ptr<StagingFolder> m_staging;
};

// Test seams.
// The steps of moving a swap into place and of putting an interrupted one back, told as each is
// done, so that a test can end the process at any of them. done counts the files of the step so
// far, of total.
enum class SwapStep {
    Recorded,   // the moves are written down; nothing has moved
    SetAside,   // one more old file is set aside
    MovedIn,    // one more new file is in place
    AllMovedIn, // every new file is in place; the write-down and the old files are still there
    PutBack,    // putting an interrupted swap back: one more file done
};
void setSwapStepHook(std::function<void(SwapStep step, int done, int total)> hook);
// The call that takes a staging folder's lock (::flock unless set): a test gives one that fails
// as a file system without locks does, so that the hour rule alone decides.
void setLockCall(std::function<int(int fd, int operation)> call);

} // namespace archive
