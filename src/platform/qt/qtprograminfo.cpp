#include "platform/qt/qtprograminfo.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

QString QtProgramInfo::programDir() const { return QCoreApplication::applicationDirPath(); }

QString QtProgramInfo::programFileName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString QtProgramInfo::commandLine() const { return arguments_.join(QLatin1Char(' ')); }

bool QtProgramInfo::programDirWritable() const {
    return ::access(QFile::encodeName(programDir()).constData(), W_OK) == 0;
}

bool QtProgramInfo::runsInstalled() const {
    // The install puts the program into PREFIX/lib/zelv and links PREFIX/bin/zelv to it; a copy
    // in a folder of its own has no such link two folders up.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QFileInfo link(
        QDir(programDir()).filePath(QStringLiteral("../../bin/") + program.fileName()));
    return link.isSymLink() && link.canonicalFilePath() == program.canonicalFilePath();
}

QString QtProgramInfo::userConfigDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zelv");
}
