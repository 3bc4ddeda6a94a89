// The check that LORD could run a name put in its list: each character that
// no DOS name holds is refused with one console line and the reason on
// standard error.
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "lord/lord.h"
#include "tests/test_system.h"

namespace {

TEST(LordCanUseName, RefusesWhatNoDosNameHolds) {
  struct Case {
    std::string name;
    std::string holds;  // "": the name may be used
  } cases[] = {
      {"C:\\DOORS\\LORD\\", ""},
      {"a:\\LORD\\", ""},
      {"Z:\\LORD\\", ""},
      {"LORD\\", ""},
      {"C:\\~!@#$%^&()-_{}'`.\x7f\x80\xff\\", ""},
      {"@:\\LORD\\", "\":\""},
      {"[:\\LORD\\", "\"[\""},
      {"C;\\LORD\\", "\";\""},
      {"C:\\A B\\", "a blank"},
      {"C:\\A\x01\\", "the control character 0x01"},
      {"C:\\A\x1f\\", "the control character 0x1F"},
      {"C:\\A\"\\", "\"\"\""},
      {"C:\\A*\\", "\"*\""},
      {"C:\\A+\\", "\"+\""},
      {"C:\\A,\\", "\",\""},
      {"C:\\A/\\", "\"/\""},
      {"C:\\A:\\", "\":\""},
      {"C:\\A;\\", "\";\""},
      {"C:\\A<\\", "\"<\""},
      {"C:\\A=\\", "\"=\""},
      {"C:\\A>\\", "\">\""},
      {"C:\\A?\\", "\"?\""},
      {"C:\\A[\\", "\"[\""},
      {"C:\\A]\\", "\"]\""},
      {"C:\\A|\\", "\"|\""},
      // The first of several is the one told.
      {"C:\\A|B C\\", "\"|\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::TestSystem sys;
    orvtest::UseSystem use(sys);
    EXPECT_EQ(LordCanUseName(Text(c.name)), c.holds.empty());
    if (c.holds.empty()) {
      EXPECT_EQ(sys.output, "");
      EXPECT_EQ(sys.errors, "");
      continue;
    }
    EXPECT_EQ(sys.output, c.name + " holds a character that LORD cannot use.\r\n");
    EXPECT_EQ(sys.errors, "\"" + c.name + "\" holds " + c.holds +
                              "; DOS names hold no blank, no control character and none of \" * + "
                              ", / : ; < = > ? [ ] |, and LORD ends a name at a blank\n");
  }
}

}  // namespace
