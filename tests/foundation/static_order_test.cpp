// Values taken while this unit is initialised, before the foundation library's
// own units run theirs (this object comes first in the link): the build
// constants must already hold their values then.
#include <gtest/gtest.h>

#include <string>

#include "foundation/product_edition.h"
#include "foundation/release_info.h"

namespace velmora {
namespace {

const std::string kIconAtStart = release_info::icon_name_for(release_info::ROLE);
const std::string kNameAtStart(product_edition::NAME);
const std::string kRoleAtStart(product_edition::ROLE);
const std::string kUrlAtStart(release_info::UPDATE_URL);
const std::string kVersionAtStart(release_info::VERSION);

TEST(StaticOrder, BuildConstantsAreReadyDuringStaticInitialisation) {
  EXPECT_EQ(kIconAtStart, "velmora-pharmacist.ico");
  EXPECT_EQ(kNameAtStart, "약사 자동완성");
  EXPECT_EQ(kRoleAtStart, "pharmacist");
  EXPECT_EQ(kVersionAtStart, "1.0.6");
  EXPECT_NE(kUrlAtStart.find("/releases/download/pharmacist-current/"), std::string::npos);
  EXPECT_EQ(kUrlAtStart, release_info::UPDATE_URL);
}

}  // namespace
}  // namespace velmora
