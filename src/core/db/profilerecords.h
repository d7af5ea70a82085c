#pragma once

#include <QList>
#include <QString>

// Plain records read from and written to the profile tables. An id of 0 or
// less means "no profile" or "no row".

struct TProfileData {
    int Id = 0;
    QString Name;
    QString Description;
};

struct TTagData {
    QString TagName;
    QString TagValue;
};

using TAutoFillTags = QList<TTagData>;

struct TAutoFillData {
    int Id = 0;
    QString IntName;
    QString DispName;
    QString TagName;
    QString TagValue;
    QString ControlName;
};

struct TCustomFieldData {
    int Id = 0;
    QString TagName;
    QString TagValue;
};
