// Writing the C++ sources that the build-time generators make: arrays of
// bytes or numbers, and the file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace generated_source {

// `values` as the definition `DECLARATION[N] = {...};`, sixteen a line,
// where DECLARATION is what comes before the size ("constexpr std::uint8_t
// name", "const std::uint8_t name_data").
std::string array(std::string_view declaration, std::span<const std::uint8_t> values);
std::string array(std::string_view declaration, std::span<const std::int16_t> values);

// Writes `text` to `file` through a temporary file beside it that is then
// renamed over it, so that a failed or interrupted run leaves no half file.
// Throws std::runtime_error naming the file when it cannot be written.
void write(const std::filesystem::path& file, std::string_view text);

}  // namespace generated_source
