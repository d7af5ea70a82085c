#pragma once

#include "core/platform/idesktop.h"

#include <QStringList>

// Records what the program hands to the desktop instead of opening it.
struct TRecordingDesktop final : IDesktop {
    QStringList opened;
    bool answer = true; // what openDocument reports
    bool openDocument(const QString &path) override
    {
        opened << path;
        return answer;
    }
};
