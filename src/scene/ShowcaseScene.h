#pragma once

namespace rs {

class RingShowcase;
class World;
struct ShowcaseLooks;

// Builds the showcase of the rings kept into a world of its own, for the
// world's present screen: a camera and light, the header, and the few slots
// that the rows in view take turns with.
RingShowcase& buildShowcase(World& world, const ShowcaseLooks& looks, int rings);

}  // namespace rs
