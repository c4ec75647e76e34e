/*
 * Creates uniquely named test folders under the system's temporary folder and removes them with
 * everything inside when the TempFolder is destroyed. It also converts paths to and from UTF-8
 * text, and reads or writes a whole file as bytes. TempFolder::file joins a name onto the folder
 * and returns it through utf8_path, so callers get UTF-8 strings.
 */
#include "support/temp_folder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace orvelle::clips {

TempFolder::TempFolder(const std::filesystem::path& stem) {
  std::random_device random;
  // Up to 100 random names are tried; create_directories returns false when the folder already
  // exists, so a name that is taken is skipped rather than reused.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = std::filesystem::temp_directory_path();
    candidate /= stem.native() + std::filesystem::path(std::to_string(random())).native();
    if (std::filesystem::create_directories(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::filesystem::path& name) const {
  return utf8_path(path_ / name);
}

std::string utf8_path(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::filesystem::path path_from_utf8(std::string_view text) {
  // Building from a u8string treats the bytes as UTF-8 rather than going through the narrow code
  // page.
  return std::u8string(text.begin(), text.end());
}

std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_whole_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Catches a failure to open the file as well as a short write.
  if (!out) throw std::runtime_error("cannot write " + utf8_path(path));
}

}  // namespace orvelle::clips
