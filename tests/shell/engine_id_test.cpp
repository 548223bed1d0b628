#include "shell/engine_id.h"

#include <gtest/gtest.h>

namespace Tavrek {
namespace {

TEST(EngineId, UciFormPutsTheAuthorOnItsOwnLine) {
    // "id name " is written before it: the first line keeps the blank after v3.
    EXPECT_EQ(engine_id_text(true), "Varkon v3 \nid author the Varkon developer team");
}

TEST(EngineId, BannerFormHasTwoBlanksBeforeBy) {
    EXPECT_EQ(engine_id_text(false), "Varkon v3  by the Varkon developer team");
}

}  // namespace
}  // namespace Tavrek
