#include "viewer/operations/kernel_file.h"

#include <cstdio>
#include <memory>

#include "foundation/exceptions.h"
#include "image_input/ascii_reader.h"
#include "platform/c_locale.h"

namespace operations {

KernelFile ReadKernelFile(const std::string& path) {
    KernelFile file;
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "r"), &std::fclose);
        if (!f) throw ubrix::io_error(ubrix::io_error_message);
        char line[8192];
        if (!std::fgets(line, sizeof line, f.get())) throw ubrix::io_error(ubrix::io_error_message);
        // The size comes from the matrix reader; only divisor and offset are taken here.
        unsigned width = 0, height = 0;
        ubrix::ScanC(line, "%u %u %f %f", &width, &height, &file.divisor, &file.offset);
    }
    LoadASCII<float>(path.c_str(), &file.kernel);
    return file;
}

}  // namespace operations
