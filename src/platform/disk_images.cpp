#include "platform/disk_images.h"

namespace platform {

Open_Result Open_Image(const std::string& path, const Image_Options&) {
    return {nullptr, path + ": image reading is not written yet"};
}

std::optional<Image_Format> Parse_Image_Format(std::string_view) {
    return std::nullopt;
}
std::optional<Side_Order> Parse_Side_Order(std::string_view) {
    return std::nullopt;
}

}  // namespace platform
