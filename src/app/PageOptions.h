#pragma once
#include <string>
#include <string_view>

#include "app/Options.h"

namespace rs {

// What the browser build takes from its page address, so that a playtest is
// one link: ?config=PATH (a designer file of the same site), ?seed=N,
// ?autoplay, ?skip-to=STAGE (which implies autoplay) and ?analytics=URL (a
// collector to send the events to). Other parameters are left to the page.
struct PageOptions {
    Options options;
    // A link with config or autoplay: its progress is stored apart from the player's own.
    bool playtest = false;
};

// query: the address from its "?" on (location.search), with or without the "?".
// A bad value throws UsageError with a message for the page.
PageOptions parsePageQuery(std::string_view query);

// A path on the page's own site, relative or from its root, in plain
// characters: no scheme, host, query, fragment, escapes or backslashes.
bool isPlainSitePath(std::string_view path);

}  // namespace rs
