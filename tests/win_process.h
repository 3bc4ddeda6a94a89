// Programs a test starts on Windows: the files a started program inherits
// as its standard handles, and the start itself.
#pragma once

#include <windows.h>

#include <string>

namespace orvtest {

// `path` opened so that a program started after inherits the handle.
inline HANDLE OpenInherited(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the command line `line` of `program` with the given standard
// handles and creation `flags`, in `folder` (null: this process's own);
// false when it can't be started.
inline bool StartProcess(const char* program, std::string line, HANDLE in, HANDLE out, HANDLE err,
                         DWORD flags, const char* folder, PROCESS_INFORMATION* pi) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  return CreateProcessA(program, line.data(), nullptr, nullptr, TRUE, flags, nullptr, folder, &si,
                        pi) != 0;
}

}  // namespace orvtest
