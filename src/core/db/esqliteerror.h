#pragma once

#include "core/exception.h"

// A failure reported by the database engine, or an unusable database file.
class ESQLiteError : public Exception {
public:
    using Exception::Exception;
};
