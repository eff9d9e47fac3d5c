// Writes a firmware image file as the device maker's tools would build it,
// with the virtual devices' image builder, for the command-line tool's
// firmware test:  make_lab_image OUT IC_KIND MODEL DETAIL [SIZE]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "testing/virtual/firmware_images.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: make_lab_image OUT IC_KIND MODEL DETAIL [SIZE]\n");
        return 2;
    }
    vdev::ImageSpec spec;
    spec.icKind = static_cast<std::uint8_t>(std::atoi(argv[2]));
    spec.model = static_cast<std::uint8_t>(std::atoi(argv[3]));
    spec.detail = static_cast<std::uint8_t>(std::atoi(argv[4]));
    if (argc > 5) spec.size = static_cast<std::size_t>(std::atoi(argv[5]));
    const std::vector<std::uint8_t> file = vdev::ImageFile(vdev::BuildImage(spec));
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
