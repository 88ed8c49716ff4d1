#pragma once

namespace rs {

class GameObject;

// Takes back an object whose destruction has come due instead of letting it
// go (a pool). The world has already deactivated it and ended its routines.
class Recycler {
public:
    virtual void takeBack(GameObject& obj) = 0;

protected:
    ~Recycler() = default;
};

}  // namespace rs
