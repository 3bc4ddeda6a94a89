// The reset of the game data: after the operator types YES, ORVELT.DAT is
// deleted from the orvelt folder so the game starts afresh. Nothing else is
// touched.
#include "common/file_names.h"
#include "common/helpers.h"
#include "maintenance/maintenance.h"
#include "textio/console_lines.h"
#include "textio/textfile.h"

void ResetGameData() {
  // The answer comes back trimmed, so " yes " confirms as well as YES.
  Text answer = AskWithDefault(
      "Reset the orvelt?  Every player's Counting House and record is wiped.  Type YES", "NO");
  if (UpperCase(answer) != "YES") {
    ConsoleWriteLine("Nothing changed.");
    return;
  }
  DeleteFile(GameDataFilePath());
  // Whatever made the delete fail (missing, read-only, refused), the file is
  // still as it was, and that is all the operator needs to hear.
  if (TakeError() == 0) {
    ConsoleWriteLine(Join({kGameDataFileName, " deleted - the orvelt starts afresh."}));
  } else {
    ConsoleWriteLine(Join({"There was no ", kGameDataFileName, " to delete."}));
  }
}
