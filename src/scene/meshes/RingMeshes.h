#pragma once
#include <array>
#include <memory>

#include "platform/geometry/Mesh.h"

namespace rs {

// The drilling stage's generated models. Units are world units; the ring
// forms stand upright in their own frame (band around z, head on top).
struct RingMeshes {
    // Where the metal of the head is, in a form's frame: the bore runs from
    // the head's top down to its bottom, through the band.
    static constexpr float kHeadBottom = 0.32f;
    static constexpr float kHeadTop = 0.58f;
    static constexpr float kBoreRadius = 0.1f;
    // The bit's length below the drill's origin; its tip points down.
    static constexpr float kBitLength = 0.75f;

    std::array<std::shared_ptr<Mesh>, 3> forms;  // band + bored head, one per ring form
    std::shared_ptr<Mesh> plug;                  // the metal still in the bore: from y 0 up to the head's height
    std::shared_ptr<Mesh> bit;                   // along -z from the origin (stood upright by a -90 pitch)
    std::shared_ptr<Mesh> chuck;                 // above the origin
    std::shared_ptr<Mesh> housing;               // above the chuck
    std::shared_ptr<Mesh> plate;                 // the work plate the shavings fall on, top at y 0
    std::array<std::shared_ptr<Mesh>, 7> shavings;
};

RingMeshes makeRingMeshes();

}  // namespace rs
