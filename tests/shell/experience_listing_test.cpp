// The listing of "exp" and "expex" for what only a store built in the test
// can hold: the quality that reads "N/A".
#include <gtest/gtest.h>

#include <sstream>

#include "board/board_print.h"
#include "board/board_test_env.h"
#include "board/move_text.h"
#include "learning/experience_fixture.h"
#include "shell/experience_commands.h"

namespace Tavrek::Test {
namespace {

TEST(ExperienceListing, AQualityOfExactlyNoScoreReadsNotAvailable) {
    Testing::TestPosition root(Testing::START_POSITION);
    Experience::experience_store = std::make_unique<Experience::ExperienceData>();
    std::string e4 = "e2e4", d4 = "d2d4";
    const Key key = root.pos.rule50_adjusted_key();
    // With importance 0 the quality is the count.
    for (const Record& r : {Record{key, uint32_t(UCI::parse_move(root.pos, e4)), 328, 9, 32002},
                            Record{key, uint32_t(UCI::parse_move(root.pos, d4)), -300, 30, 7}})
        Experience::experience_store->add_learned(make_entry(r),
                                                  Experience::ExperienceData::Source::PrincipalVariation);
    std::ostringstream listing, board;
    write_experience_listing(listing, root.pos, true, 0);
    Experience::destroy_store();
    print_board(board, root.pos);
    EXPECT_EQ(listing.str(), board.str() +
                                 "\nExperience: \n"
                                 "1 : e2e4 , depth: 9 , eval: cp 100, count: 32002 , quality: N/A   \n"
                                 "2 : d2d4 , depth: 30, eval: cp -91, count: 7     , quality: 7     \n\n");
}

}  // namespace
}  // namespace Tavrek::Test
