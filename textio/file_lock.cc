// Locks on shared files: see file_lock.h.
#include "textio/file_lock.h"

#include "base/text.h"
#include "textio/console_first.h"
#include "textio/textfile.h"

FileLock::~FileLock() { Unlock(*this); }

bool LockForChange(FileLock& lock, TextPiece name) {
  Unlock(lock);
  if (ErrorPending()) return false;
  // A name cut short leads elsewhere: nothing to lock, and the open refuses it.
  if (name.cut) return true;
  ShowConsoleFirst();
  if (int rc = platform::FileSys().LockFile(SystemName(name.chars), kLockWaitMs, &lock.id,
                                            &lock.stamp)) {
    lock.id = platform::kNoFile;
    SetError(rc);
    return false;
  }
  return true;
}

void Unlock(FileLock& lock) {
  if (lock.id == platform::kNoFile) return;
  platform::FileSys().UnlockFile(lock.id);
  lock.id = platform::kNoFile;
}

void OpenLockedForReading(TextFile& file, TextPiece name, const FileLock& lock) {
  if (lock.id == platform::kNoFile) return OpenForReading(file, name);
  OpenForReadingBorrowed(file, name, lock.id);
}
