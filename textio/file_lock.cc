// Locks on shared files: see file_lock.h.
#include "textio/file_lock.h"

#include "base/text.h"
#include "textio/textfile.h"

FileLock::~FileLock() { Unlock(*this); }

bool LockForChange(FileLock& lock, TextPiece name) {
  Unlock(lock);
  if (ErrorPending()) return false;
  // A name cut short leads elsewhere: nothing to lock, and the open refuses it.
  if (name.cut) return true;
  // The name as the opens hand it to the system.
  Text system_name = name.chars;
  for (std::size_t i = 0; i < system_name.size(); ++i) {
    if (system_name[i] == '/') system_name.set(i, '\\');
  }
  if (int rc = platform::Sys().LockFile(system_name, kLockWaitMs, &lock.id, &lock.stamp)) {
    lock.id = platform::kNoFile;
    SetError(rc);
    return false;
  }
  return true;
}

void Unlock(FileLock& lock) {
  if (lock.id == platform::kNoFile) return;
  platform::Sys().UnlockFile(lock.id);
  lock.id = platform::kNoFile;
}
