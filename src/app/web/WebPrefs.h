#pragma once
#include <string>

#include "platform/services/Prefs.h"

namespace rs {

// Prefs in the browser's local storage, one storage key per pref ("ringsmith.sv").
// The values are mirrored in memory: where storage is off or full (private
// browsing, a quota) the game keeps running on the mirror, with one warning.
// Each key is read on its own: one that is not readable text is kept aside
// as KEY.broken, with one warning, and the others are read as usual.
class WebPrefs final : public MemoryPrefs {
public:
    // prefix: kPrefix for the player's own progress, kPlaytestPrefix for a playtest link's.
    explicit WebPrefs(std::string prefix = kPrefix);
    void set(const std::string& key, const std::string& value) override;
    bool stored() const { return stored_; }

    static constexpr const char* kPrefix = "ringsmith.";
    static constexpr const char* kPlaytestPrefix = "ringsmith-playtest.";

private:
    std::string prefix_;
    bool stored_ = true;
    bool readOnly_ = false;  // a value that could not be kept aside is not to be written over
};

}  // namespace rs
