#pragma once

namespace rs {

class World;

// A small scene that shows what the renderer does (--demo): lit and polished
// meshes, a gem, glass, sparks and smoke, text, the hint finger, a furnace hum.
void registerDemoScene(World& world);

}  // namespace rs
