#pragma once

#include "core/platform/idesktop.h"

// Opens files with the desktop's default applications (xdg-open underneath).
class TQtDesktop final : public IDesktop {
public:
    bool openDocument(const QString &path) override;
};
