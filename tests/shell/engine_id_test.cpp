#include "shell/engine_id.h"

#include <gtest/gtest.h>

namespace Tavrek {
namespace {

TEST(EngineId, UciAndBannerForms) {
    // "id name " is written before the UCI form: its first line keeps the
    // blank after v3, the author goes on a line of its own. The banner form
    // has two blanks before "by".
    EXPECT_EQ(engine_id_text(true), "Varkon v3 \nid author the Varkon developer team");
    EXPECT_EQ(engine_id_text(false), "Varkon v3  by the Varkon developer team");
}

}  // namespace
}  // namespace Tavrek
