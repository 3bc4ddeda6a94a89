// DOS text files a line at a time, and the one pending error that every file
// and console operation shares: while an error is pending, operations do
// nothing until the caller takes it with TakeError.
//
// Files opened for writing are written to a temporary file beside the target
// and put in its place only when every write, the flush to disk and the close
// succeeded, so a failure never leaves a partly written file. A failed append
// is cut back to the file's old length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/text.h"
#include "platform/system.h"

enum class FileState { kClosed, kReading, kWriting };

struct TextFile {
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // a file left open is closed; an unfinished write is undone

  static constexpr std::size_t kReadBuffer = 1 << 16;
  static constexpr std::size_t kWriteBuffer = 256;

  Text name;
  FileState state = FileState::kClosed;
  platform::FileId id = platform::kNoFile;
  bool appending = false;
  std::uint64_t append_start = 0;  // the appended file's length before this open
  platform::Replacement replacement;
  std::size_t pos = 0;
  std::size_t fill = 0;
  bool at_eof = false;  // the system has no more bytes after the buffer
  char buf[kReadBuffer];
};

void OpenForReading(TextFile& file, std::string_view name);
void OpenForWriting(TextFile& file, std::string_view name);
void OpenForAppending(TextFile& file, std::string_view name);
Text ReadLine(TextFile& file);
// ReadLine that also tells, in *cut, whether the line was longer than 255
// characters, so that a caller who must write the file back can refuse.
Text ReadLine(TextFile& file, bool* cut);
bool AtEnd(TextFile& file);
void WriteText(TextFile& file, std::string_view text);
void WriteLineEnd(TextFile& file);
void CloseFile(TextFile& file);
void DeleteFile(std::string_view name);
int TakeError();

// Is an error pending: the console does nothing while one is.
bool ErrorPending();
// Leaves `code` pending, as a failed call would; tests start from it.
void SetError(int code);

// The program's own error codes beside the system's.
enum : int { kErrFileState = 10100 };
