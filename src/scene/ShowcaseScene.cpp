/*
 * Fills a world with the objects of a scrolling list of rings and wires them into one RingShowcase
 * component, which is returned to the caller. Camera and light come first, then a pool of hidden
 * slots, then the header, its texts and the invitation. The pool is sized from the screen, not
 * from the number of rings. Nothing here places a slot on screen or picks its ring; the component
 * receives references to the parts for that.
 */
#include "scene/ShowcaseScene.h"

#include <string>

#include "overlay/RingNames.h"
#include "overlay/RingShowcase.h"
#include "overlay/ShowcaseLooks.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

// The velvet of the finale's curtain, darker at the foot.
constexpr Color kTop{0.16f, 0.12f, 0.26f, 1};
constexpr Color kBottom{0.05f, 0.04f, 0.09f, 1};
// Shared by the texts made through addText; images set an outline of their own where they need
// one.
constexpr Color kOutline{0.02f, 0.02f, 0.03f, 0.8f};

Text& addText(World& w, const char* name, Transform* parent) {
    Text& t = w.createObject(name, parent).addComponent<Text>();
    t.outline = kOutline;
    return t;
}

// Images start with animation off, so a caller that wants it must switch it on afterwards.
ScreenImage& addImage(World& w, const char* name, Transform* parent, ScreenImage::Shape shape) {
    ScreenImage& i = w.createObject(name, parent).addComponent<ScreenImage>();
    i.shape = shape;
    i.animate = false;
    return i;
}

// The values are local, so they count from the parent the object was created under.
void place(Transform& t, Vec3 position, Vec3 euler, Vec3 scale) {
    t.setLocalPosition(position);
    t.setLocalEulerAngles(euler);
    t.setLocalScale(scale);
}

// Builds all three forms up front, so a slot can change its ring by switching objects on and off
// instead of creating them. The looks must be complete: three rings, three gem meshes and at least
// one gem material are read unchecked.
RingShowcase::Slot buildSlot(World& w, const ShowcaseLooks& looks, int index) {
    RingShowcase::Slot s;
    GameObject& root = w.createObject("Slot " + std::to_string(index));
    s.root = root.transform();
    for (size_t f = 0; f < 3; ++f) {
        const ShowcaseLooks::Ring& look = looks.rings[f];
        GameObject& form = w.createObject("Form " + std::to_string(f + 1), &root.transform());
        for (const ShowcaseLooks::Part& p : look.parts) {
            GameObject& part = w.createObject("Part", &form.transform());
            place(part.transform(), p.position, p.euler, p.scale);
            part.addComponent<MeshRenderer>().setMaterials(p.materials);
            part.getComponent<MeshRenderer>()->setMesh(p.mesh);
        }
        GameObject& seat = w.createObject("Seat", &form.transform());
        place(seat.transform(), look.seatPosition, look.seatEuler, look.seatScale);
        // Each gem starts with the first material; its renderer is kept in the slot, at the same
        // index as its form, so the material can be changed later.
        s.gems[f] = seat.addComponent<MeshRenderer>(looks.gems[f], looks.gemMaterials[0]);
        form.setActive(false);
        s.forms[f] = form;
    }
    // Room for the longest name and making, so scrolling never grows them.
    Text& name = addText(w, "Name", nullptr);
    name.text.reserve(32);
    name.shrinkToFit = true;
    s.name = name;
    Text& making = addText(w, "Making", nullptr);
    making.text.reserve(96);
    making.color = {0.92f, 0.88f, 0.95f, 0.85f};
    s.making = making;
    // The texts go with their slot.
    name.gameObject().transform().setParent(&root.transform());
    making.gameObject().transform().setParent(&root.transform());
    // Root and forms are both left inactive, so showing a ring takes two steps: activate the root
    // and one of its forms.
    root.setActive(false);
    return s;
}

}  // namespace

RingShowcase& buildShowcase(World& w, const ShowcaseLooks& looks, int rings) {
    // Everything is created between beginBuild and endBuild, so an early return added in between
    // would leave the build open.
    w.beginBuild();
    GameObject& camObj = w.createObject("Showcase Camera");
    Camera& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 30;
    cam.gradient = true;
    cam.backgroundTop = kTop;
    cam.backgroundBottom = kBottom;
    cam.background = kBottom;
    cam.vignette = 0.35f;
    GameObject& light = w.createObject("Showcase Light");
    Light& l = light.addComponent<Light>();
    l.skyAmbient = {0.55f, 0.52f, 0.62f, 1};
    l.groundAmbient = {0.2f, 0.16f, 0.2f, 1};
    light.transform().setLocalEulerAngles({35, -25, 0});

    GameObject& shelf = w.createObject("Showcase");
    RingShowcase& showcase = shelf.addComponent<RingShowcase>();
    showcase.rings = rings < 0 ? 0 : rings;
    showcase.camera = cam;
    showcase.gemMaterials = looks.gemMaterials;
    const Screen& screen = w.screen();
    // With incomplete looks or no rings the pool stays empty, which also keeps buildSlot from
    // reading missing looks. Header and invitation are still made.
    const int slots = looks.complete() && rings > 0 ? RingShowcase::slotsFor(screen.width, screen.height) : 0;
    for (int i = 0; i < slots; ++i) showcase.slots.push_back(buildSlot(w, looks, i));

    // Drawn in this order: the header over the rings scrolled under it, then its texts.
    ScreenImage& header = addImage(w, "Header", nullptr, ScreenImage::Shape::Panel);
    // The curtain's top colour at four fifths brightness, so red 0.16 becomes 0.128; alpha 0.97
    // lets very little of the rings show through.
    header.color = {kTop.r * 0.8f, kTop.g * 0.8f, kTop.b * 0.8f, 0.97f};
    showcase.Header = header;
    ScreenImage& thumb = addImage(w, "Scroll", nullptr, ScreenImage::Shape::Panel);
    thumb.color = {1, 1, 1, 0.35f};
    showcase.ScrollThumb = thumb;
    ScreenImage& close = addImage(w, "Close", nullptr, ScreenImage::Shape::Close);
    close.color = {1, 1, 1, 0.92f};
    close.outline = {0.05f, 0.04f, 0.03f, 0.75f};
    showcase.Close = close;
    Text& heading = addText(w, "Heading", nullptr);
    heading.text = "Your rings";
    heading.color = {1, 0.9f, 0.62f, 1};
    showcase.Heading = heading;
    Text& tally = addText(w, "Tally", nullptr);
    char count[32];
    // The result of writeGrouped marks where the digits end, so the buffer needs no terminator,
    // and the string copies them out of it.
    tally.text = std::string(count, writeGrouped(rings, count, sizeof count)) + " made so far";
    showcase.Tally = tally;

    // Made whatever the count and not hidden here; icon and text share this parent, so one switch
    // covers both.
    GameObject& invitation = w.createObject("Invitation");
    ScreenImage& icon = addImage(w, "Icon", &invitation.transform(), ScreenImage::Shape::Rings);
    icon.color = {1, 0.85f, 0.5f, 0.35f};
    icon.outline = {0, 0, 0, 0};
    showcase.InvitationIcon = icon;
    Text& invite = addText(w, "Text", &invitation.transform());
    invite.text = "No rings yet. Finish this one and it waits for you here!";
    showcase.InvitationText = invite;
    showcase.Invitation = invitation;
    w.endBuild();
    return showcase;
}

}  // namespace rs
