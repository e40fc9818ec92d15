#pragma once
// The work file a job writes beside its target (the ".neu" of a competition file) before it
// replaces the target with it. The data folder may be shared by several PCs, so a work file
// found there is either what a killed run left or another PC's job in progress.

#include <QString>

// A work file that goes with its journal when the object goes. One found there already is
// removed only when nothing touched it for an hour; a fresher one throws db::Error (CannotOpen)
// saying that another PC is writing it, and is left alone: the job waits its turn.
class WorkFile {
public:
    explicit WorkFile(const QString &path);
    ~WorkFile();
    WorkFile(const WorkFile &) = delete;
    WorkFile &operator=(const WorkFile &) = delete;
    const QString &path() const { return m_path; }
    void remove();

private:
    QString m_path;
};
