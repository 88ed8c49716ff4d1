#pragma once
#include <cstddef>
#include <cstdint>

namespace rs {

class App;

// The headless --stats lines on stderr: for each round its length in frames
// and game seconds, the objects alive at its start and at most, and the
// process's resident memory at its end. A soak run compares early and late rounds.
class RoundStats {
public:
    RoundStats(App& app, float dt);
    void afterFrame();
    // The round still running when the run stops, if it has begun.
    void atEnd();

private:
    void print(const char* state);

    App& app_;
    float dt_;
    int round_ = 1;
    uint64_t roundStartFrame_ = 0;
    size_t objectsAtStart_ = 0;
    size_t objectsAtMost_ = 0;
};

// Resident memory of this process in bytes, 0 where the system does not say.
uint64_t residentBytes();

}  // namespace rs
