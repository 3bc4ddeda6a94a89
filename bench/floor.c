/* The floor of a command word: the same durable file operations as orvecfg
   DEFAULTS, INSTALL or UNINSTALL, with no logic at all. It locks the file it
   replaces and reads it through the lock, writes the same bytes to a
   temporary file that gets the old file's mode and extended attributes,
   flushes it to disk, checks that the old file is still the one it read,
   renames the new one over it, flushes the folder, appends the news and
   prints the same lines. The lock, the attribute copy and the check are the
   calls a sysop's safety needs; nothing else is done. bench/run measures
   each command word against it.

   usage: floor defaults|install|uninstall ORVELT-FOLDER LORD-FOLDER */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static char buf[1 << 16];

static size_t ReadAll(const char *folder, const char *name, char *to) {
  char file[4096];
  snprintf(file, sizeof file, "%s/%s", folder, name);
  int fd = open(file, O_RDONLY | O_CLOEXEC);
  ssize_t n = fd < 0 ? -1 : read(fd, to, sizeof buf - 1024);
  if (n < 0) exit(1);
  close(fd);
  return (size_t)n;
}

static char path[4096];
static int locked = -1;
static struct stat as_read;

/* Opens folder/name, locks it for writing and reads it whole. */
static size_t ReadLocked(const char *folder, const char *name, char *to) {
  snprintf(path, sizeof path, "%s/%s", folder, name);
  locked = open(path, O_RDWR | O_CLOEXEC);
  struct flock fl = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (locked < 0 || fcntl(locked, F_OFD_SETLK, &fl) != 0 || fstat(locked, &as_read) != 0) exit(1);
  ssize_t n = read(locked, to, sizeof buf - 1024);
  if (n < 0) exit(1);
  return (size_t)n;
}

static void Replace(const char *folder, const char *bytes, size_t n) {
  char temp[4100];
  snprintf(temp, sizeof temp, "%s.tmp", path);
  int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 || listxattr(path, NULL, 0) < 0 || fchmod(fd, as_read.st_mode & 07777) != 0) exit(1);
  if (write(fd, bytes, n) != (ssize_t)n || fsync(fd) != 0 || close(fd) != 0) exit(1);
  struct stat now;
  if (stat(path, &now) != 0 || now.st_ino != as_read.st_ino) exit(1);
  if (rename(temp, path) != 0) exit(1);
  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) exit(1);
  close(dir);
  close(locked);
}

static void Append(const char *folder, const char *name, const char *bytes) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  int fd = open(path, O_WRONLY | O_APPEND);
  if (fd < 0) return;
  if (write(fd, bytes, strlen(bytes)) < 0 || fsync(fd) != 0) exit(1);
  close(fd);
}

static void Say(const char *text) {
  if (write(1, text, strlen(text)) < 0) exit(1);
}

#define ENTRY "C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.EXE * C:\\DOORS\\LORD\\"
#define NAME "`%Brackenmor's `0Orvelt"
#define PAIR ENTRY "\r\n" NAME "\r\n"
#define NEWS                                                                 \
  "  `2The gates of `%Orvelt Brackenmor `2stand open to all travellers!\r\n" \
  "                                 `2-`0=`2-`0=`2-`0=`2-\r\n"

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  const char *word = argv[1], *orvelt = argv[2], *lord = argv[3];
  size_t n;
  if (strcmp(word, "defaults") == 0) {
    n = ReadLocked(orvelt, "ORVELT.CFG", buf);
    Replace(orvelt, buf, n);
    Say("Wrote C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.CFG\r\n");
  } else if (strcmp(word, "install") == 0) {
    ReadAll(orvelt, "ORVELT.CFG", buf);
    n = ReadLocked(lord, "3RDPARTY.DAT", buf);
    memcpy(buf + n, PAIR, strlen(PAIR));
    Replace(lord, buf, n + strlen(PAIR));
    Say("Added to C:\\DOORS\\LORD\\3RDPARTY.DAT:\r\n  " ENTRY "\r\n  " NAME "\r\n");
    Append(lord, "LOGNOW.TXT", NEWS);
  } else if (strcmp(word, "uninstall") == 0) {
    ReadAll(orvelt, "ORVELT.CFG", buf);
    n = ReadLocked(lord, "3RDPARTY.DAT", buf);
    Replace(lord, buf, n - strlen(PAIR));
    Say("Removed from C:\\DOORS\\LORD\\3RDPARTY.DAT.  Its files and ORVELT.DAT are still "
        "here.\r\n");
  } else {
    return 2;
  }
  return 0;
}
