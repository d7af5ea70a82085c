#pragma once

#include "core/exception.h"

// A batch that cannot start: an unreadable table, an output folder that
// cannot be written, a name pattern that refers to nothing. The message names
// the file or folder and, for a table, the line.
class EBatchError : public Exception {
    using Exception::Exception;
};
