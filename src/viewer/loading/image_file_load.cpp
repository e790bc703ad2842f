#include "viewer/loading/image_file_load.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/exceptions.h"
#include "foundation/image_guard.h"
#include "foundation/image_operation_hold.h"
#include "shell/file_command_args.h"

namespace {

// opened null: the file is opened here by name, under the hold.
void LoadThrough(ImageFileLoadHost& host, const std::string& name, const ubrix::RegularFile* opened) {
    // Outside the try: on a failure the hold ends after the image is cleared.
    ubrix::ImageOperationHold<ImageFileLoadHost> hold(host);
    try {
        {
            std::optional<ubrix::RegularFile> own;
            if (!opened) opened = &own.emplace(ubrix::OpenRegularFile(name));
            host.ReadImage(*opened);
        }
        const ip::RasterImage<unsigned short>& image = host.Image();
        host.PresentLoadedImage(name, PixelSizeFromFile(image.pixel_size_x, image.pixel_size_y));
        // The notices of operations allowed again follow the image's own.
        hold.Release();
        host.ShowLutControls();
    } catch (const ubrix::format_mismatch&) {
        // The readers decline before they touch the image.
        throw;
    } catch (const ubrix::io_error&) {
        host.ClearImage();
        host.RemoveFromRecentData(name);
        throw;
    } catch (...) {
        host.ClearImage();
        throw;
    }
}

}  // namespace

void LoadImageFileThrough(ImageFileLoadHost& host, const std::string& given_name) {
    ubrix::RequireImageOperations(host.ImageOperationsAllowed());
    const std::string name = file_commands::AbsoluteFileName(given_name);
    std::error_code error;
    if (!std::filesystem::exists(name, error)) {
        host.RemoveFromRecentData(name);
        throw ubrix::io_error(ubrix::io_error_message);
    }
    LoadThrough(host, name, nullptr);
}

void LoadImageFileThrough(ImageFileLoadHost& host, const ubrix::RegularFile& file) {
    ubrix::RequireImageOperations(host.ImageOperationsAllowed());
    LoadThrough(host, file.name(), &file);
}
