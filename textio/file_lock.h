// Changes to files that other programs change too: the system's advisory
// lock on the file from its read to the rename of its replacement, and a
// job's load, change and save run again when a program that takes no lock
// changed the file meanwhile.
#pragma once

#include <string_view>

#include "base/text.h"
#include "platform/files/files.h"

struct TextFile;

// How long a lock that another program holds is waited for.
constexpr int kLockWaitMs = platform::kHoldWaitMs;
// How often a job runs on a file that keeps changing under it.
constexpr int kChangeTries = 5;

struct FileLock {
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();  // lets the lock go

  platform::FileId id = platform::kNoFile;  // kNoFile: no lock was possible
  platform::FileStamp stamp;                // the file as it was once locked
};

// Takes the lock of the file `name` leads to. False, with the error pending,
// when another program held it for the whole wait or the system failed; a
// file that can't be locked (missing, read-only) gives true without a lock,
// so that the caller's own read or write reports it.
bool LockForChange(FileLock& lock, TextPiece name);
void Unlock(FileLock& lock);
// Opens the file `name` for reading: through the lock's own descriptor when
// `lock` holds one, so that the bytes read are those of the file locked
// (read once per lock); by name otherwise.
void OpenLockedForReading(TextFile& file, TextPiece name, const FileLock& lock);

enum class Change { kDone, kNotLocked, kKeptChanging };

// Runs step(lock) under the lock of `name`. The step loads the file
// (OpenLockedForReading), decides and saves it with OpenForReplacing(...,
// lock.stamp); it returns false only when that save found the file changed
// since (kErrChanged), and then runs again on the file as it is now, up to
// kChangeTries times.
template <typename Step>
Change ChangeFile(TextPiece name, Step step) {
  for (int tries = 0; tries < kChangeTries; ++tries) {
    FileLock lock;
    if (!LockForChange(lock, name)) return Change::kNotLocked;
    if (step(lock)) return Change::kDone;
  }
  return Change::kKeptChanging;
}
