#pragma once
// What the program and its schema trial, the small program pistomatikum-schematrial, say to each
// other. The program starts the trial, with the file's path as its one argument when it knows the
// file already, without one when it starts the trial ahead of the file (see db::TrialAhead), and
// writes a Request to its standard input, the path and the key behind it: the key never on the
// command line or in the environment, where other programs of the machine could read it. The
// trial measures a plain file's schema from its pages, loads the schema with the engine when it
// is within the bounds below, and writes a Verdict to its standard output, the engine's message
// behind it. Both are built from this header, so they always agree; it needs nothing but C++.

#include <cstdint>

namespace db::trial {

inline constexpr const char *ProgramName = "pistomatikum-schematrial";

// The largest schema a file may have: a competition has some 15 rows and 20 KB of text, the files
// of the sibling programs a few dozen rows. Far beyond these lies what no program of the family
// writes, which the engine can take minutes over or die at the end of.
inline constexpr std::int64_t MostRows = 1000;
inline constexpr std::int64_t MostBytes = 4 * 1024 * 1024;

// A password longer than this is no password anyone types.
inline constexpr std::uint32_t MostKeyBytes = 4096;
// The longest path the system takes.
inline constexpr std::uint32_t MostPathBytes = 4096;
// Of the engine's message, no more than this is passed on.
inline constexpr std::uint32_t MostMessageBytes = 1024;

// Written first, once the trial has taken the file's lock and let it go again: another program
// does not hold the file. The program may read the file's header from then on, side by side
// with the trial, without waiting for a lock a second time. Not written when the trial could not
// take the lock.
inline constexpr char LockTaken = 'L';

inline constexpr std::uint32_t RequestMark = 0x50535432;
inline constexpr std::uint32_t VerdictMark = 0x50535631;

struct Request {
    std::uint32_t mark = RequestMark;
    std::int32_t readOnly = 0;
    std::int32_t busyTimeoutMs = 0;
    std::uint32_t pathBytes = 0; // the path follows, the same as the argument when there is one
    std::uint32_t keyBytes = 0;  // the key follows the path
};

enum class Outcome : std::int32_t {
    Loaded = 1,   // the schema loaded: its rows and bytes counted
    Refused = 2,  // the engine refused the file (code, phase and its message)
    TooLarge = 3, // stopped before the end: more rows or longer texts than a schema may have
};

enum class Phase : std::int32_t {
    Open = 1, // opening the file
    Read = 2, // reading its schema
};

struct Verdict {
    std::uint32_t mark = VerdictMark;
    Outcome outcome = Outcome::Loaded;
    Phase phase = Phase::Read;
    std::int32_t code = 0; // the engine's extended result code
    std::int64_t rows = 0;
    std::int64_t bytes = 0;         // of the rows' type, name, table name and text
    std::uint32_t messageBytes = 0; // the engine's message follows
};

} // namespace db::trial
