#pragma once

#include <QString>

// Facts about the running program.
class ProgramInfo {
public:
    virtual ~ProgramInfo() = default;
    // Folder of the running executable; Zelv.dat and the help file live there.
    virtual QString programDir() const = 0;
    // The executable's file name without folder, e.g. "zelv".
    virtual QString programFileName() const = 0;
    // The command-line argument text, taken whole (the arguments joined by blanks).
    virtual QString commandLine() const = 0;
    // The comment string of the version information: "ZELV Ver1.22 97-09-19".
    virtual QString versionComment() const = 0;
    // Whether the user may write into the program's folder (false for a system-wide install).
    virtual bool programDirWritable() const { return true; }
    // Whether the program runs from where it was installed (PREFIX/lib/zelv, reached through
    // PREFIX/bin/zelv) rather than from a copy in a folder of its own.
    virtual bool runsInstalled() const { return false; }
    // The user's own configuration folder for the program (~/.config/Zelv).
    virtual QString userConfigDir() const { return {}; }
};

inline const QString kVersionComment = QStringLiteral("ZELV Ver1.22 97-09-19");
