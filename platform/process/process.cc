// What both systems' processes share: see process.h.
#include "platform/process/process.h"

#include <string>
#include <string_view>

namespace platform {
namespace {

std::string start_path;

}  // namespace

void SetStartPath(std::string_view path) { start_path = path; }

const std::string& StartPath() { return start_path; }

}  // namespace platform
