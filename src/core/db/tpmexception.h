#pragma once

#include "core/exception.h"

// A profile manager was asked for a list position it does not have.
class TPMException : public Exception {
public:
    using Exception::Exception;
};
