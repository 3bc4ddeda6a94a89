/* The floor of a command word: the same durable file operations as orvecfg
   DEFAULTS, INSTALL or UNINSTALL, with no logic at all. It reads the same
   files, writes the same bytes to a temporary file, flushes it to disk,
   renames it over the target, flushes the folder, appends the news and prints
   the same lines. bench/run measures each command word against it.

   usage: floor defaults|install|uninstall ORVELT-FOLDER LORD-FOLDER */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char buf[1 << 16];

static size_t ReadAll(const char *folder, const char *name, char *to) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  int fd = open(path, O_RDONLY);
  ssize_t n = fd < 0 ? -1 : read(fd, to, sizeof buf - 1024);
  if (n < 0) exit(1);
  close(fd);
  return (size_t)n;
}

static void Replace(const char *folder, const char *name, const char *bytes, size_t n) {
  char path[4096], temp[4100];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  snprintf(temp, sizeof temp, "%s.tmp", path);
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0 || write(fd, bytes, n) != (ssize_t)n || fsync(fd) != 0 || close(fd) != 0) exit(1);
  if (rename(temp, path) != 0) exit(1);
  int dir = open(folder, O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) exit(1);
  close(dir);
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
#define NEWS                                                              \
  "  `2The gates of `%Orvelt Brackenmor `2stand open to all travellers!\r\n" \
  "                                 `2-`0=`2-`0=`2-`0=`2-\r\n"

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  const char *word = argv[1], *orvelt = argv[2], *lord = argv[3];
  size_t n = ReadAll(orvelt, "ORVELT.CFG", buf);
  if (strcmp(word, "defaults") == 0) {
    Replace(orvelt, "ORVELT.CFG", buf, n);
    Say("Wrote C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.CFG\r\n");
  } else if (strcmp(word, "install") == 0) {
    n = ReadAll(lord, "3RDPARTY.DAT", buf);
    memcpy(buf + n, PAIR, strlen(PAIR));
    Replace(lord, "3RDPARTY.DAT", buf, n + strlen(PAIR));
    Say("Added to C:\\DOORS\\LORD\\3RDPARTY.DAT:\r\n  " ENTRY "\r\n  " NAME "\r\n");
    Append(lord, "LOGNOW.TXT", NEWS);
  } else if (strcmp(word, "uninstall") == 0) {
    n = ReadAll(lord, "3RDPARTY.DAT", buf);
    Replace(lord, "3RDPARTY.DAT", buf, n - strlen(PAIR));
    Say("Removed from C:\\DOORS\\LORD\\3RDPARTY.DAT.  Its files and ORVELT.DAT are still here.\r\n");
  } else {
    return 2;
  }
  return 0;
}
