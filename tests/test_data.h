// Facts the tests of several folders share, each written once: the default
// ORVELT.CFG (a file in tests/data/), a valid one kept by hand, the lines
// install adds to LOGNOW.TXT, numbered filler lines, and which file call
// names the settings file; and a model of the line reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/test_system.h"

namespace orvtest {

// ORVELT.CFG as the defaults make it: tests/data/default_orvelt.cfg, typed
// out rather than taken from the writer.
const std::string& DefaultCfg();

// A valid ORVELT.CFG as an operator might keep it, which the writer would
// not have made, so that any rewrite shows in its bytes: LF line ends,
// comments of the operator's own first and last, names in other cases and
// values in other spellings (TIMEOUTSECS 240, maxgold=12345, MAXGEMS $1F4
// for 500, SOLAR off, News = 0).
const std::string& HandMadeCfg();

// The two lines install appends to LORD's news, LOGNOW.TXT (126 bytes).
inline constexpr std::string_view kNewsLines =
    "  `2The gates of `%Orvelt Brackenmor `2stand open to all travellers!\r\n"
    "                                 `2-`0=`2-`0=`2-`0=`2-\r\n";

// Lines "L1" to "Ln", each ended by CR LF.
std::string Numbered(int n);

// The lines of `bytes` by the DOS text rules, as a model written apart from
// the line reader and its faster scan: CR LF, LF or CR end a
// line, Ctrl-Z ends the file, a line keeps its first 255 characters. *cut
// tells whether a line was longer than that.
std::vector<std::string> ModelLines(std::string_view bytes, bool* cut = nullptr);

// Whether a file call opens, creates or deletes ORVELT.CFG, in any case.
bool NamesSettingsFile(const Call& call);

}  // namespace orvtest
