// PNG files of RGBA pixels (rows from the top), for screenshots and their reference images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hv::client {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4
};

bool writePng(const std::filesystem::path& path, const RgbaImage& image, std::string& error);
bool readPng(const std::filesystem::path& path, RgbaImage& image, std::string& error);

}  // namespace hv::client
