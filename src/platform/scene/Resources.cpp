/*
 * Keeps each named builder behind its own pointer, so a reference returned by add or get outlasts
 * later additions and ends when that name is added again or the map is cleared.
 */
#include "platform/scene/Resources.h"

#include <stdexcept>

namespace rs {

const Template& Resources::add(std::string name, std::function<GameObject&(World&)> build) {
    auto t = std::make_unique<Template>(Template{name, std::move(build)});
    auto& slot = templates_[std::move(name)];
    slot = std::move(t);
    return *slot;
}

bool Resources::has(std::string_view name) const { return templates_.find(name) != templates_.end(); }

const Template& Resources::get(std::string_view name) const {
    auto it = templates_.find(name);
    if (it == templates_.end()) throw std::runtime_error("unknown template \"" + std::string(name) + "\"");
    return *it->second;
}

}  // namespace rs
