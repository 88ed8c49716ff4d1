#pragma once
#include "platform/render/gl/Gl.h"

namespace rs {

class GlRenderer;
class World;

// A world drawn once into a small target off screen, before its first frame
// on screen: the driver then makes the pipelines and takes the meshes of
// that frame while nothing waits for it (a browser's page waits for the GPU
// only to show a frame). done() says, without waiting, when it has finished.
class WarmUpDraw {
public:
    WarmUpDraw(GlRenderer& renderer, World& world);
    ~WarmUpDraw();
    WarmUpDraw(const WarmUpDraw&) = delete;
    WarmUpDraw& operator=(const WarmUpDraw&) = delete;

    bool done();

private:
    GLsync finished_ = nullptr;
};

}  // namespace rs
