#include "image_input/kernel_file.h"

#include <cstdio>
#include <memory>

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "image_input/ascii_reader.h"
#include "platform/c_locale.h"

KernelFile ReadKernelFile(const std::string& name) {
    KernelFile file;
    // The name comes from a command: a FIFO would block the open, a device never end.
    if (!ubrix::IsRegularFile(name)) throw ubrix::io_error(ubrix::io_error_message);
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(name.c_str(), "r"), &std::fclose);
        if (!f) throw ubrix::io_error(ubrix::io_error_message);
        char line[8192];
        if (!std::fgets(line, sizeof line, f.get())) throw ubrix::io_error(ubrix::io_error_message);
        unsigned width = 0, height = 0;
        ubrix::ScanC(line, "%u %u %f %f", &width, &height, &file.divisor, &file.offset);
    }
    LoadASCII<float>(name.c_str(), &file.kernel);
    return file;
}
