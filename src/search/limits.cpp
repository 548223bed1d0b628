/*
 * Defines the search's one shared set of limits and settings.
 */
#include "search/limits.h"

namespace Tavrek {

SearchLimits search_limits;
SearchSettings search_settings;

}  // namespace Tavrek
