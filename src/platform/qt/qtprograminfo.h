#pragma once

#include <QStringList>

#include "platform/programinfo.h"

class QtProgramInfo : public ProgramInfo {
public:
    // The command-line arguments after the program's name, as the user gave them.
    explicit QtProgramInfo(QStringList arguments) : arguments_(std::move(arguments)) {}

    QString programDir() const override;
    QString programFileName() const override;
    QString commandLine() const override;
    QString versionComment() const override { return kVersionComment; }
    bool programDirWritable() const override;
    bool runsInstalled() const override;
    QString userConfigDir() const override;

private:
    QStringList arguments_;
};
