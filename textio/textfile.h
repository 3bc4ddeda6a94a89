// DOS text files a line at a time. A failed operation leaves its error
// pending (pending_error.h), and while one is, they do nothing.
//
// Files opened for writing are written to a temporary file beside the target
// and put in its place only when every write, the flush to disk and the close
// succeeded, so a failure never leaves a partly written file. A failed append
// takes back the bytes it added, while nothing has been appended after them.
//
// A name that was cut (see text.h) or is longer than 255 characters is never
// opened or deleted: the operation fails as for a missing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/files/files.h"
#include "textio/pending_error.h"

enum class FileState { kClosed, kReading, kWriting };

struct TextFile {
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // a file left open is closed; an unfinished write is undone

  // The file's own read buffer, enough for a settings file in one read and a
  // module list in a few; small, as a TextFile lives on the stack (see
  // bench/README.md, "Stack depth"). A long file is read through a larger
  // one that the caller gives (UseReadBuffer).
  static constexpr std::size_t kReadBuffer = 1 << 11;
  static constexpr std::size_t kWriteBuffer = 256;

  Text name;
  FileState state = FileState::kClosed;
  platform::FileId id = platform::kNoFile;
  bool appending = false;
  bool borrowed = false;  // `id` belongs to another owner, who closes it
  // Where this program's appended bytes lie in the file: [appended_from,
  // appended_to), or appended_from == kAppendInterleaved once other bytes
  // came between.
  std::uint64_t appended_from = 0;
  std::uint64_t appended_to = 0;
  platform::Replacement replacement;
  // Set by OpenForReplacing: the new file goes in place only while the old
  // one still has the stamp it had when it was read.
  bool check_stamp = false;
  platform::FileStamp as_read;
  std::size_t pos = 0;
  std::size_t fill = 0;
  bool at_eof = false;  // the system has no more bytes after the buffer
  // At most this many bytes are read (0: no bound); `past_limit` once the
  // file is seen to hold more, which reads then take as its end.
  std::uint64_t read_limit = 0;
  std::uint64_t read_so_far = 0;
  bool past_limit = false;
  char* buf = own;
  std::size_t buf_size = kReadBuffer;
  char own[kReadBuffer];
};

// Reads `file` through the `size` bytes at `block` in place of its own
// buffer, from its next open on; `block` outlives the file's use and holds at
// least TextFile::kReadBuffer bytes.
void UseReadBuffer(TextFile& file, char* block, std::size_t size);

// Reads `file` no further than `bytes` from its start, from now on and in
// later opens (set before the reading has passed it): a file that holds
// more reads as if it ended there, and PastLimit tells so. A reader
// bounds its work so by a size that no valid file reaches.
void LimitRead(TextFile& file, std::uint64_t bytes);
bool PastLimit(const TextFile& file);

void OpenForReading(TextFile& file, TextPiece name);
// OpenForReading through `id`, a file that another owner holds open (a
// lock's descriptor, not yet read): CloseFile leaves it open.
void OpenForReadingBorrowed(TextFile& file, TextPiece name, platform::FileId id);
// OpenForReading of `bytes` in memory, as if they were the file `name`:
// they are read as they are, and stay where they are until the file is closed.
void OpenForReadingBytes(TextFile& file, TextPiece name, std::string_view bytes);
// Every byte of a file open for reading from where it stands to its end,
// added to *bytes as it is (line ends, Ctrl-Z and all). More than `most`
// bytes fail with kErrTooLong.
void ReadRest(TextFile& file, std::string* bytes, std::uint64_t most);
void OpenForWriting(TextFile& file, TextPiece name);
// Appends keep a text that fits the write buffer in one write to the system,
// so that another writer's bytes never land inside it.
void OpenForAppending(TextFile& file, TextPiece name);
// OpenForWriting of a file that was read under a FileLock: CloseFile then
// fails with kErrChanged, and leaves the file alone, when another program
// changed or replaced it after `as_read` was taken.
void OpenForReplacing(TextFile& file, TextPiece name, const platform::FileStamp& as_read);
Text ReadLine(TextFile& file);
// ReadLine that also tells, in *cut, whether the line was longer than 255
// characters, so that a caller who must write the file back can refuse.
Text ReadLine(TextFile& file, bool* cut);
// The next line, when ReadLine would find it whole in the read buffer, line
// end and all, and it holds fewer than 255 characters: takes it and views it
// in *line, where it stays until the next call on the file. Otherwise takes
// nothing and returns false, and ReadLine reads the line. Readers of many
// short lines go through it without a copy of each.
bool TakeBufferedLine(TextFile& file, std::string_view* line);
// The whole lines ahead in the read buffer that ReadLine would return as
// they stand, each ending in CR LF and holding no other CR, LF or Ctrl-Z and
// at most 255 characters, in runs between pauses: the first run up to
// `first` of them and each later one up to `page`, at most `most` runs and
// 64 at a time (first, page and most at least 1). Takes them; runs[k] holds
// the bytes of run k, line ends included. Returns how many runs (none when
// the next line is not such a line or is not in the buffer whole); *last is
// how many lines the last holds, the only one that may hold fewer than its
// share.
int TakePlainRuns(TextFile& file, int first, int page, std::string_view* runs, int most, int* last);
bool AtEnd(TextFile& file);
void WriteText(TextFile& file, std::string_view text);
void WriteLineEnd(TextFile& file);
// WriteText of `text` and then WriteLineEnd.
void WriteLine(TextFile& file, std::string_view text);
void CloseFile(TextFile& file);
void DeleteFile(TextPiece name);

// The name as the system gets it: every slash made a backslash.
Text SystemName(std::string_view name);

// One line on standard error about the file `name`: "orvecfg: <the host's
// path of it>: <reason>". Not the console: it is said whatever is pending.
void TellAboutFile(TextPiece name, std::string_view reason);

// 0 when the file `name` could be replaced now, or is missing; else the
// error code that would refuse it. Sets no pending error.
int MayReplaceFile(TextPiece name);
// An error code in words, as the failed calls tell them on standard error.
std::string ErrorWords(int code);

// The program's own error codes beside the system's.
enum : int { kErrFileState = 10100, kErrChanged = 10101, kErrTooLong = 10102 };
