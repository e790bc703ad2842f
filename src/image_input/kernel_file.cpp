#include "image_input/kernel_file.h"

#include <string>

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "image_input/ascii_reader.h"
#include "platform/c_locale.h"

KernelFile ReadKernelFile(const std::string& name) {
    KernelFile file;
    // The name comes from a command: a FIFO would block the open, a device never end.
    const ubrix::RegularFile source = ubrix::OpenRegularFile(name);
    if (source.size() == 0) throw ubrix::io_error(ubrix::io_error_message);  // not even a first line
    // One read: the matrix reader hands back the first line, whose divisor and offset follow the size.
    std::string first_line;
    LoadASCIIKeepingFirstLine(source, &file.kernel, &first_line);
    unsigned width = 0, height = 0;
    ubrix::ScanC(first_line.c_str(), "%u %u %f %f", &width, &height, &file.divisor, &file.offset);
    return file;
}
