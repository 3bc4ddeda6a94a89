// What the Windows file calls look at first: a name's attributes and the
// checks on them, the system's device forms, and a file's stamp.
#pragma once

#include <windows.h>

#include <string>

#include "platform/files/files.h"

namespace platform {

// The attributes of `name`, or INVALID_FILE_ATTRIBUTES with the reason in
// *rc. A folder fails with access denied when `for_write`, a read-only file
// with kErrReadOnly.
DWORD Attributes(const std::string& name, bool for_write, int* rc);

bool IsFileNotFound(int rc);

// True for a name in one of the system's device forms (\\?\..., \\.\...,
// \??\...), which reach files past the DOS rules: no DOS program can use a
// folder named so, and the program touches no file by such a name.
bool DeviceForm(const std::string& name);

// A full path in a device form as its plain DOS form, which names the same
// file: \\?\C:\... as C:\..., \\?\UNC\server\... as \\server\.... A program
// started by such a path is told it so, and would otherwise refuse its own
// folder. Anything else is left as it is.
std::string PlainForm(const std::string& path);

// Refused names read as a folder that is not there.
constexpr int kErrRefusedName = ERROR_PATH_NOT_FOUND;

// The check before a file is written, appended to, replaced or deleted: 0
// when `path` may be, else why not (a device form is refused as a folder
// that is not there, a folder or a read-only file as Attributes tells). Its
// attributes go to *attr when given.
int MayWrite(const std::string& path, DWORD* attr = nullptr);

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info);

// The stamp of the file a path leads to; a missing one is no error.
int StampPath(const std::string& path, FileStamp* stamp);

}  // namespace platform
