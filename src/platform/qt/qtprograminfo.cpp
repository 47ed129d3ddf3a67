#include "platform/qt/qtprograminfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

QString QtProgramInfo::programDir() const { return QCoreApplication::applicationDirPath(); }

QString QtProgramInfo::programFileName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString QtProgramInfo::commandLine() const {
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}
