#pragma once

#include "exception.h"

// A profile manager was asked for a list position it does not have.
class TPMException : public Exception {
public:
    using Exception::Exception;
};
