#pragma once
#include <stdexcept>
#include <string>

namespace rs {

class Config;
class World;

// A broken scene.json: the message names the file and the field.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the designers' numbers (configPath, or assets/scene.json when empty),
// registers the templates and scene 0 with the world. Throws ConfigError.
void registerGameScene(World& world, const std::string& configPath);
// The same with a designer file already read.
void registerGameScene(World& world, const Config& config);

}  // namespace rs
