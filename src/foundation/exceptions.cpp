#include "foundation/exceptions.h"

namespace ubrix {

const char* const io_error_message =
    "Input/Output error trying to open, read or write disk file (file does not exist, is "
    "corrupted, disk full or access denied)";
const char* const memory_allocation_fault_message = "Memory allocation fault (probably low of memory)";

}  // namespace ubrix
