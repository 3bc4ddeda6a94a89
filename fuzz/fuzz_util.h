// Shared pieces of the fuzz targets: a property check that aborts (so the
// fuzzer reports it as a finding), and a scratch folder on a fast file
// system for targets that go through real files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond)                                                               \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace fuzz {

// A folder made once per process, on tmpfs when there is one, ending in "/".
const std::string& ScratchFolder();
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace fuzz
