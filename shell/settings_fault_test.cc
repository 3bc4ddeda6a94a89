#include "shell/settings_fault.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text from ORVELT.CFG in what is said about it: a tab as a blank, the
// other control characters (codes 0 to 31 and 127) as "?", every other
// byte as it is; in the faulty line and in the name of a setting that is
// not there alike.
TEST(SettingsFaultReason, ControlCharactersAreShownAsQuestionMarks) {
  const std::string kBytes("\x01\t\x1f \x7e\x7f\x80\xff", 8);
  const std::string kShown("? ? ~?\x80\xff", 8);
  struct Case {
    SettingsFault fault;
    std::string line;
    std::string reason;
  } cases[] = {
      {SettingsFault::kNoEquals, "[" + kBytes + "]",
       "line 7 \"[" + kShown + "]\": neither a setting (NAME = value) nor a comment (; or #)"},
      {SettingsFault::kUnknownSetting, "NEWS" + kBytes + "X = yes",
       "line 7 \"NEWS" + kShown + "X = yes\": no setting is called NEWS" + kShown + "X"},
  };
  for (const Case& c : cases) {
    LoadReport report;
    report.fault = c.fault;
    report.line_number = 7;
    report.line = c.line;
    EXPECT_EQ(SettingsFaultReason(report), c.reason);
  }
}

}  // namespace
