#pragma once
#include <array>
#include <vector>

#include "platform/math/Vec2.h"
#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class Camera;
class GameObject;
class MeshRenderer;
class ScreenImage;
class Text;
class Transform;

// Every ring made so far, newest first, in a grid that scrolls under the
// finger. Only the rows in view have objects: a few slots are handed from
// ring to ring as they scroll by, so a thousand rings cost what a screenful
// does. A tap on the cross closes it.
class RingShowcase final : public Behaviour {
public:
    struct Slot {
        Ref<Transform> root;
        std::array<Ref<GameObject>, 3> forms;   // one finished ring per form
        std::array<Ref<MeshRenderer>, 3> gems;  // each form's gem
        Ref<Text> name;                         // "Ring 12"
        Ref<Text> making;                       // what it is made of
        int ring = -1;                          // the ring it shows, 0 the newest; -1 none
    };

    int rings = 0;  // made so far
    Ref<Camera> camera;
    std::vector<Slot> slots;
    std::array<MaterialPtr, 2> gemMaterials;  // by material
    Ref<ScreenImage> Header;                  // the panel the rings scroll under
    Ref<Text> Heading;                        // "Your rings"
    Ref<Text> Tally;                          // "12 made so far"
    Ref<ScreenImage> Close;
    Ref<ScreenImage> ScrollThumb;
    Ref<GameObject> Invitation;  // shown with no ring yet
    Ref<ScreenImage> InvitationIcon;
    Ref<Text> InvitationText;

    static constexpr float kTurnDegreesPerSecond = 24;
    static constexpr float kRingDepth = 10;  // world units in front of the camera

    void onCreate() override;
    void onUpdate() override;

    bool closed() const { return closed_; }
    float scroll() const { return scroll_; }  // pixels scrolled from the top
    float maxScroll() const;
    // The grid on the world's screen, in pixels from the bottom-left.
    int columns() const;
    float cellWidth() const;
    float cellHeight() const;
    float contentTop() const;  // the header's lower edge
    // The centre of ring k's cell at the present scroll.
    Vec2 cellCentre(int ring) const;
    // The slots a screen of this size needs, with a row to spare.
    static int slotsFor(int width, int height);

private:
    void placeChrome();
    void handleTouch(float dt);
    void bind(Slot& s, int ring);
    void placeSlots();

    int closeZone_ = -1;
    bool closed_ = false;
    float scroll_ = 0;
    float velocity_ = 0;  // pixels a second, after a fling
    bool dragging_ = false;
    float lastY_ = 0;
    float turn_ = 0;
    char scratch_[96] = {};
};

}  // namespace rs
