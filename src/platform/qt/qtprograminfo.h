#pragma once

#include "platform/programinfo.h"

class QtProgramInfo : public ProgramInfo {
public:
    QString programDir() const override;
    QString programFileName() const override;
    QString commandLine() const override;
    QString versionComment() const override { return kVersionComment; }
    bool programDirWritable() const override;
    QString userConfigDir() const override;
};
