/*
 * Formats numbers as C++ array definitions through one shared template, and separately puts a
 * finished source text on disk.
 */
#include "tools/generated_source/generated_source.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace generated_source {

namespace {

template <typename T>
std::string array_of(std::string_view declaration, std::span<const T> values) {
    // std::to_string takes a byte as an integer, so 65 is written as 65 and not as 'A'.
    std::string out = std::string(declaration) + "[" + std::to_string(values.size()) + "] = {";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += i % 16 == 0 ? "\n   " : "";
        out += " " + std::to_string(values[i]) + ",";
    }
    return out + "\n};\n";
}

}  // namespace

std::string array(std::string_view declaration, std::span<const std::uint8_t> values) {
    return array_of(declaration, values);
}

std::string array(std::string_view declaration, std::span<const std::int16_t> values) {
    return array_of(declaration, values);
}

void write(const std::filesystem::path& file, std::string_view text) {
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
        // Binary mode keeps each "\n" as it is, and the block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing forces out buffered text, so a full disk shows here, as does a failed open.
        if (!out.flush()) throw std::runtime_error(temporary.string() + ": cannot be written");
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        // This overwrites the rename's error code, which the message below doesn't use.
        std::filesystem::remove(temporary, error);
        throw std::runtime_error(file.string() + ": cannot be written");
    }
}

}  // namespace generated_source
