#include "common/new_name.h"

#include <gtest/gtest.h>

namespace orvelle {
namespace {

TEST(NewName, WhatStandsAtTheNameDecidesTheStep) {
  struct Case {
    AtName at;
    int taken;
    NameStep step;
  } cases[] = {
      {AtName::Nothing, 1, NameStep::Make},
      {AtName::File, 1, NameStep::Remove},
      {AtName::Link, 1, NameStep::Remove},
      {AtName::Folder, 1, NameStep::Remove},
      {AtName::Elsewhere, 1, NameStep::Refuse},
      // Planted again after every removal: given up, whatever stands there.
      {AtName::File, kNameTries - 1, NameStep::Remove},
      {AtName::File, kNameTries, NameStep::Refuse},
      {AtName::Nothing, kNameTries, NameStep::Refuse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(new_name_step(c.at, c.taken), c.step) << int(c.at) << " " << c.taken;
}

TEST(NewName, AnyReparsePointIsALinkAndGoesAsItself) {
  EXPECT_EQ(at_name(false, false), AtName::File);
  EXPECT_EQ(at_name(true, false), AtName::Folder);
  EXPECT_EQ(at_name(false, true), AtName::Link);
  EXPECT_EQ(at_name(true, true), AtName::Link);  // a junction or a link to a folder
}

}  // namespace
}  // namespace orvelle
