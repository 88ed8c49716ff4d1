#pragma once
#include <nlohmann/json.hpp>

#include "EventStore.h"

namespace rs::collector {

// The designers' numbers from a store's rows: the funnel of a round with the
// drop at each step, each level's time as a distribution, rounds per install.
nlohmann::ordered_json funnelJson(const FunnelRows& rows, const Filter& filter);

}  // namespace rs::collector
