// DOS text files: see textfile.h.
#include "textio/textfile.h"

#include <algorithm>
#include <cstring>

#include "textio/console_first.h"
#include "textio/file_lock.h"
#include "textio/line_scan.h"

namespace {

using platform::FileSys;

// A name that lost characters could name another file: it is refused as
// missing, so each job reports it as it reports a file that is not there.
bool NameRefused(TextPiece name) {
  if (!name.cut && name.chars.size() <= Text::kMax) return false;
  SetError(platform::kErrNameTooLong);
  return true;
}

// True when no error is pending and `file` is in the state `wanted`; a
// file in another state sets kErrFileState.
bool CanGoOn(TextFile& file, FileState wanted) {
  if (ErrorPending()) return false;
  if (file.state != wanted) {
    SetError(kErrFileState);
    return false;
  }
  return true;
}

// Records the file as open under `name`, in `state`, with an empty buffer.
void MarkOpen(TextFile& file, std::string_view name, FileState state, platform::FileId id) {
  file.name = name;
  file.state = state;
  file.id = id;
  file.pos = 0;
  file.fill = 0;
  file.at_eof = false;
  file.borrowed = false;
  file.read_so_far = 0;
  file.past_limit = false;
}

// Undoes an unfinished write: the temporary file goes, an appended file gives
// back the bytes it was given. The file stays open as far as its callers see.
void UndoUnfinishedWrite(TextFile& file) {
  if (file.id == platform::kNoFile) return;
  if (file.appending) {
    if (file.appended_from == platform::kAppendInterleaved) {
      ShowInPlaceFirst();
      FileSys().Close(file.id);  // ours are no longer in one piece at the end
    } else {
      FileSys().TruncateAppendedAndClose(file.id, file.appended_from, file.appended_to);
    }
  } else {
    FileSys().DiscardReplacement(file.id, file.replacement);
  }
  file.id = platform::kNoFile;
}

// Sets the pending error and undoes the unfinished write.
void FailAndUndoWrite(TextFile& file, int rc) {
  SetError(rc);
  UndoUnfinishedWrite(file);
}

// Adds where an append's bytes landed to where this open's bytes lie; once
// they are not in one piece, none of them can be taken back.
void NoteAppended(TextFile& file, std::uint64_t start, std::uint64_t end) {
  if (file.appended_from == platform::kAppendInterleaved) return;
  bool none_yet = file.appended_from == file.appended_to;
  if (start == platform::kAppendInterleaved ||
      (start != end && !none_yet && start != file.appended_to)) {
    file.appended_from = platform::kAppendInterleaved;
    return;
  }
  if (start == end) return;
  if (none_yet) file.appended_from = start;
  file.appended_to = end;
}

// Hands the buffered bytes to the system.
void WriteBuffered(TextFile& file) {
  if (file.fill == 0) return;
  if (file.id == platform::kNoFile) {
    SetError(kErrFileState);
    return;
  }
  int rc = 0;
  if (file.appending) {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    rc = FileSys().Append(file.id, file.buf, file.fill, &start, &end);
    NoteAppended(file, start, end);
  } else {
    rc = FileSys().Write(file.id, file.buf, file.fill);
  }
  file.fill = 0;
  if (rc != 0) FailAndUndoWrite(file, rc);
}

// The next byte without taking it; -1 at the end of the file or on error.
int Peek(TextFile& file) {
  if (file.pos < file.fill) return static_cast<unsigned char>(file.buf[file.pos]);
  if (file.at_eof || ErrorPending()) return -1;
  // A bounded read asks for one byte past its bound at most: that byte
  // says the file holds more, and ends the reading.
  std::size_t want = file.buf_size;
  if (file.read_limit != 0) {
    want = static_cast<std::size_t>(
        std::min<std::uint64_t>(want, file.read_limit + 1 - file.read_so_far));
  }
  std::size_t got = 0;
  ShowInPlaceFirst();  // bytes shown from where they lie, maybe in `buf`, go first
  int rc = FileSys().Read(file.id, file.buf, want, &got);
  if (rc != 0) {
    SetError(rc);
    return -1;
  }
  file.read_so_far += got;
  if (file.read_limit != 0 && file.read_so_far > file.read_limit) {
    file.past_limit = true;
    file.at_eof = true;
  }
  file.pos = 0;
  file.fill = got;
  if (got == 0) {
    file.at_eof = true;
    return -1;
  }
  return static_cast<unsigned char>(file.buf[0]);
}

// TakeBufferedLine for a file that may be read.
bool TakeWholeLine(TextFile& file, std::string_view* line) {
  const char* p = file.buf + file.pos;
  std::size_t avail = file.fill - file.pos;
  std::size_t k = StopAt(p, std::min(avail, Text::kMax));
  // The byte after the stop must be in the buffer too: a CR may be the
  // first half of a CR LF.
  if (k >= Text::kMax || k + 1 >= avail || p[k] == kCtrlZ) return false;
  *line = std::string_view(p, k);
  file.pos += k + (p[k] == '\r' && p[k + 1] == '\n' ? 2 : 1);
  return true;
}

}  // namespace

Text SystemName(std::string_view name) {
  Text t = name;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '/') t.set(i, '\\');
  }
  return t;
}

TextFile::~TextFile() {
  if (id == platform::kNoFile || borrowed) return;
  if (state == FileState::kWriting) {
    UndoUnfinishedWrite(*this);
  } else {
    ShowInPlaceFirst();
    FileSys().Close(id);
  }
}

void UseReadBuffer(TextFile& file, char* block, std::size_t size) {
  file.buf = block;
  file.buf_size = size;
}

void LimitRead(TextFile& file, std::uint64_t bytes) { file.read_limit = bytes; }

bool PastLimit(const TextFile& file) { return file.past_limit; }

void OpenForReading(TextFile& file, TextPiece name) {
  if (!CanGoOn(file, FileState::kClosed) || NameRefused(name)) return;
  platform::FileId id = platform::kNoFile;
  ShowConsoleFirst();
  if (int rc = FileSys().OpenRead(SystemName(name.chars), &id)) {
    SetError(rc);
    return;
  }
  MarkOpen(file, name.chars, FileState::kReading, id);
}

void OpenForReadingBorrowed(TextFile& file, TextPiece name, platform::FileId id) {
  if (!CanGoOn(file, FileState::kClosed) || NameRefused(name)) return;
  MarkOpen(file, name.chars, FileState::kReading, id);
  file.borrowed = true;
}

void OpenForReadingBytes(TextFile& file, TextPiece name, std::string_view bytes) {
  if (!CanGoOn(file, FileState::kClosed) || NameRefused(name)) return;
  MarkOpen(file, name.chars, FileState::kReading, platform::kNoFile);
  file.borrowed = true;
  // Only read from: the buffer is never written while the file is open for
  // reading.
  file.buf = const_cast<char*>(bytes.data());
  file.buf_size = bytes.size();
  file.fill = bytes.size();
  file.at_eof = true;
}

void ReadRest(TextFile& file, std::string* bytes, std::uint64_t most) {
  if (!CanGoOn(file, FileState::kReading)) return;
  while (Peek(file) >= 0) {
    std::size_t n = file.fill - file.pos;
    if (bytes->size() + n > most) {
      SetError(kErrTooLong);
      return;
    }
    bytes->append(file.buf + file.pos, n);
    file.pos = file.fill;
  }
}

void OpenForWriting(TextFile& file, TextPiece name) {
  if (!CanGoOn(file, FileState::kClosed) || NameRefused(name)) return;
  platform::FileId id = platform::kNoFile;
  ShowConsoleFirst();
  if (int rc = FileSys().CreateReplacement(SystemName(name.chars), &id, &file.replacement)) {
    SetError(rc);
    return;
  }
  MarkOpen(file, name.chars, FileState::kWriting, id);
  file.appending = false;
  file.check_stamp = false;
}

void OpenForReplacing(TextFile& file, TextPiece name, const platform::FileStamp& as_read) {
  OpenForWriting(file, name);
  if (ErrorPending()) return;
  file.check_stamp = true;
  file.as_read = as_read;
}

void OpenForAppending(TextFile& file, TextPiece name) {
  if (!CanGoOn(file, FileState::kClosed) || NameRefused(name)) return;
  platform::FileId id = platform::kNoFile;
  ShowConsoleFirst();
  if (int rc = FileSys().OpenAppend(SystemName(name.chars), &id, nullptr)) {
    SetError(rc);
    return;
  }
  MarkOpen(file, name.chars, FileState::kWriting, id);
  file.appending = true;
  file.appended_from = 0;
  file.appended_to = 0;
}

Text ReadLine(TextFile& file) { return ReadLine(file, nullptr); }

Text ReadLine(TextFile& file, bool* cut) {
  Text line;  // the one object returned, built in the caller's place
  if (cut != nullptr) *cut = false;
  if (!CanGoOn(file, FileState::kReading)) return line;
  // Most lines lie in the buffer whole, with their line end.
  std::string_view whole;
  if (TakeWholeLine(file, &whole)) {
    line += whole;
    return line;
  }
  // The line's characters, as many of the buffered bytes at a time as fit.
  while (line.size() < Text::kMax && Peek(file) >= 0) {
    std::size_t n = std::min(file.fill - file.pos, Text::kMax - line.size());
    std::size_t k = StopAt(file.buf + file.pos, n);
    line += std::string_view(file.buf + file.pos, k);
    file.pos += k;
    if (k < n) break;
  }
  if (cut != nullptr) {
    int c = Peek(file);
    *cut = c >= 0 && c != '\n' && c != '\r' && c != kCtrlZ;
  }
  // The rest of an over-long line, then the line end.
  for (int c = Peek(file); c >= 0 && c != kCtrlZ; c = Peek(file)) {
    if (c != '\n' && c != '\r') {
      file.pos += StopAt(file.buf + file.pos, file.fill - file.pos);
      continue;
    }
    ++file.pos;
    if (c == '\r' && Peek(file) == '\n') ++file.pos;
    break;
  }
  if (ErrorPending()) line.clear();
  return line;
}

bool TakeBufferedLine(TextFile& file, std::string_view* line) {
  return CanGoOn(file, FileState::kReading) && TakeWholeLine(file, line);
}

int TakePlainRuns(TextFile& file, int first, int page, std::string_view* runs, int most,
                  int* last) {
  *last = 0;
  if (!CanGoOn(file, FileState::kReading)) return 0;
  std::size_t ends[64];
  const char* p = file.buf + file.pos;
  int count = PlainRuns(p, file.fill - file.pos, first, page, ends, std::min(most, 64), last);
  std::size_t from = 0;
  for (int k = 0; k < count; ++k) {
    runs[k] = std::string_view(p + from, ends[k] - from);
    from = ends[k];
  }
  file.pos += from;
  return count;
}

bool AtEnd(TextFile& file) {
  if (!CanGoOn(file, FileState::kReading)) return true;
  int c = Peek(file);
  return c < 0 || c == kCtrlZ;
}

void WriteText(TextFile& file, std::string_view text) {
  if (!CanGoOn(file, FileState::kWriting)) return;
  if (file.appending && text.size() <= TextFile::kWriteBuffer &&
      text.size() > TextFile::kWriteBuffer - file.fill) {
    WriteBuffered(file);  // the whole text goes in the next write
  }
  // A new file goes to the system in blocks as large as the read buffer:
  // nothing reads it before it is whole, so only its bytes matter.
  std::size_t block = file.appending ? TextFile::kWriteBuffer : file.buf_size;
  while (!text.empty() && !ErrorPending()) {
    std::size_t n = std::min(text.size(), block - file.fill);
    std::memcpy(file.buf + file.fill, text.data(), n);
    file.fill += n;
    text.remove_prefix(n);
    if (file.fill == block) WriteBuffered(file);
  }
}

void WriteLineEnd(TextFile& file) { WriteText(file, "\r\n"); }

void WriteLine(TextFile& file, std::string_view text) {
  // A replacement's line that fits the buffer goes in with its line end in
  // one copy; anything else as two writes.
  std::size_t n = text.size();
  if (!ErrorPending() && file.state == FileState::kWriting && !file.appending &&
      n + 2 <= file.buf_size - file.fill) {
    std::memcpy(file.buf + file.fill, text.data(), n);
    file.buf[file.fill + n] = '\r';
    file.buf[file.fill + n + 1] = '\n';
    file.fill += n + 2;
    if (file.fill == file.buf_size) WriteBuffered(file);
    return;
  }
  WriteText(file, text);
  WriteLineEnd(file);
}

void CloseFile(TextFile& file) {
  if (ErrorPending()) return;
  if (file.state == FileState::kClosed) {
    SetError(kErrFileState);
    return;
  }
  FileState was = file.state;
  file.state = FileState::kClosed;
  platform::FileId id = file.id;
  if (was == FileState::kReading) {
    file.id = platform::kNoFile;
    if (file.borrowed) return;
    ShowInPlaceFirst();
    if (int rc = FileSys().Close(id)) SetError(rc);
    return;
  }
  if (id == platform::kNoFile) {  // an earlier failure undid the write
    SetError(kErrFileState);
    return;
  }
  WriteBuffered(file);
  if (ErrorPending()) return;
  if (int rc = FileSys().Sync(id)) return FailAndUndoWrite(file, rc);
  file.id = platform::kNoFile;
  ShowInPlaceFirst();
  if (int rc = FileSys().Close(id)) {
    // The descriptor is gone either way. A replacement is not put in place;
    // an append whose bytes did reach the file keeps them.
    SetError(rc);
    if (!file.appending) FileSys().DiscardReplacement(platform::kNoFile, file.replacement);
    return;
  }
  if (file.appending) return;
  if (file.check_stamp) {
    platform::FileStamp now;
    int rc = FileSys().StampFile(SystemName(file.name), &now);
    if (rc == 0 && !(now == file.as_read)) rc = kErrChanged;
    if (rc != 0) {
      SetError(rc);
      FileSys().DiscardReplacement(platform::kNoFile, file.replacement);
      return;
    }
  }
  ShowConsoleFirst();
  int rc = FileSys().CommitReplacement(file.replacement);
  // Another program's file put in place while the rename waited is a change
  // since the read; a file written whatever was there replaces it in turn.
  for (int tries = 1; rc == platform::kErrReplaced && !file.check_stamp && tries < kChangeTries;
       ++tries) {
    ShowConsoleFirst();
    rc = FileSys().CommitReplacement(file.replacement);
  }
  if (rc != 0) {
    SetError(rc == platform::kErrReplaced ? kErrChanged : rc);
    FileSys().DiscardReplacement(platform::kNoFile, file.replacement);
    return;
  }
  // The new file is in place: the write has succeeded, whether or not the
  // folder can be flushed after it.
  FileSys().SyncFolder(file.replacement);
}

void DeleteFile(TextPiece name) {
  if (ErrorPending() || NameRefused(name)) return;
  ShowConsoleFirst();
  if (int rc = FileSys().Delete(SystemName(name.chars))) SetError(rc);
}

void TellAboutFile(TextPiece name, std::string_view reason) {
  ShowConsoleFirst();
  FileSys().Tell(SystemName(name.chars), reason);
}

int MayReplaceFile(TextPiece name) {
  if (name.cut || name.chars.size() > Text::kMax) return platform::kErrNameTooLong;
  ShowConsoleFirst();
  return FileSys().MayReplace(SystemName(name.chars));
}

std::string ErrorWords(int code) {
  if (code == kErrTooLong) return "too long";
  return platform::ErrorText(code);
}
