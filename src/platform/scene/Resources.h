#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace rs {

class GameObject;
class World;

// A named builder of an object hierarchy ("Rock", "FX_Boom"). Heavy data
// (meshes, materials, clips) is made once and shared by the builder.
struct Template {
    std::string name;
    std::function<GameObject&(World&)> build;
};

// Templates by name. Lives as long as the world, across scene reloads.
class Resources {
public:
    const Template& add(std::string name, std::function<GameObject&(World&)> build);
    bool has(std::string_view name) const;
    // Throws std::runtime_error naming the template when it is unknown.
    const Template& get(std::string_view name) const;
    void clear() { templates_.clear(); }

private:
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
};

}  // namespace rs
