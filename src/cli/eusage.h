#pragma once

#include "core/exception.h"

// A command line the command cannot run: reported with a pointer to --help,
// exit status 2.
class EUsage : public Exception {
    using Exception::Exception;
};
