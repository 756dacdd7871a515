/*
 * Holds the program-wide firmware list, finds a model in the three-entry table by number or
 * controller type (a pointer into the table, or null), and names and makes the firmware folder
 * beside the executable.
 */
#include "firmwarerecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QVector<FirmwareRecord> m_vecFirmwareList;

const FirmwareModel* FirmwareModelByNumber(int number)
{
    for (const FirmwareModel& model : kFirmwareModels) {
        if (model.number == number)
            return &model;
    }
    return nullptr;
}

const FirmwareModel* FirmwareModelByControllerType(uint16_t controllerType)
{
    for (const FirmwareModel& model : kFirmwareModels) {
        if (model.controllerType == controllerType)
            return &model;
    }
    return nullptr;
}

QString FirmwareFolderPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/firmware");
}

bool EnsureFirmwareFolder()
{
    const QString path = FirmwareFolderPath();
    if (QFileInfo(path).isDir())
        return true;
    // Checked again after mkpath, so that only an existing folder counts as success.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}
