/*
 * Defines the shared failure texts and picks the one to show by the dynamic type of the caught
 * exception.
 */
#include "foundation/exceptions.h"

#include <new>

namespace ubrix {

const char* const io_error_message =
    "Input/Output error trying to open, read or write disk file (file does not exist, is "
    "corrupted, disk full or access denied)";
const char* const memory_allocation_fault_message = "Memory allocation fault (probably low of memory)";

const char* FailureText(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
        return memory_allocation_fault_message;
    // The text belongs to e, so it must be used or copied before e is destroyed.
    return e.what();
}

}  // namespace ubrix
