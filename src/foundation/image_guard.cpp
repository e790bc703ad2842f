/*
 * Turns a false permission flag into an invalid_operation that carries the message defined here.
 */
#include "foundation/image_guard.h"

#include "foundation/exceptions.h"

namespace ubrix {

const char* const image_operations_not_allowed_message = "Image operations are not allowed at the moment";

void RequireImageOperations(bool allowed) {
    if (!allowed) throw invalid_operation(image_operations_not_allowed_message);
}

}  // namespace ubrix
