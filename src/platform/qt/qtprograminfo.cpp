#include "platform/qt/qtprograminfo.h"

#include <unistd.h>

#include <QCoreApplication>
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

QString QtProgramInfo::userConfigDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zelv");
}
