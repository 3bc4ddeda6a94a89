// Shared pieces of the fuzz targets: see fuzz_util.h.
#include "fuzz/fuzz_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fuzz {
namespace {

// The scratch folder's path in a plain array, which outlives every static
// object: the folder is removed at exit, after those are gone.
char scratch[64];

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/orvfuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    if (pattern.size() < sizeof scratch) {
      std::memcpy(scratch, pattern.c_str(), pattern.size() + 1);
      std::atexit(RemoveScratch);
    }
    return pattern + "/";
  }();
  return folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  // An empty or missing file inserts no characters and only sets the stream's fail bit, so both
  // come back as an empty string.
  s << f.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace fuzz
