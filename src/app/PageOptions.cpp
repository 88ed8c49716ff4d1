/*
 * Turns the query of a page address into the same Options a command line gives. parsePageQuery
 * splits the query, decodes each name and value, and translates the names it knows into flags for
 * parseOptions, so that both ways in share one set of checks. The config path is also checked
 * here, by isPlainSitePath, and a UsageError from parseOptions is reworded before it goes on to
 * the caller.
 */
#include "app/PageOptions.h"

#include <vector>

namespace rs {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form encoding, as the browser writes a query: %XX escapes and + for a space.
std::string decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // A % without two hex digits after it is kept as it stands, so malformed input does not
        // fail. "%2F" gives 2 * 16 + 15 = 47, a slash; the extra step of 2 then skips its digits.
        if (c == '+')
            out += ' ';
        else if (c == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else
            out += c;
    }
    return out;
}

// The command line's messages, told in the address's own words.
std::string inPageWords(std::string message) {
    const std::pair<const char*, const char*> words[] = {{"--config", "config"},
                                                         {"--seed", "seed"},
                                                         {"--autoplay", "autoplay"},
                                                         {"--skip-to", "skip-to"},
                                                         {"--analytics-url", "analytics"}};
    // Each search resumes at the replaced spot; it ends because no replacement contains its own
    // flag.
    for (const auto& [flag, name] : words)
        for (size_t at = message.find(flag); at != std::string::npos; at = message.find(flag, at))
            message.replace(at, std::string_view(flag).size(), name);
    return message;
}

}  // namespace

bool isPlainSitePath(std::string_view path) {
    if (path.empty() || path.size() > 512) return false;
    // "//host/..." names another site however the rest reads.
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') return false;
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '.' || c == '-' || c == '_' || c == '~';
        if (!plain) return false;  // ':' of a scheme, '?', '#', '%', '\\', spaces, controls
    }
    // A path that ends in a slash names a directory, not a file.
    return path.back() != '/';
}

PageOptions parsePageQuery(std::string_view query) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    std::vector<std::string> args;
    bool autoplay = false, skipTo = false;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Without a further & the rest is the last pair, and the emptied query ends the loop.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        // Decoded only after the split, so an escaped & or = (%26, %3D) stays part of the value.
        const std::string name = decode(pair.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
        if (name == "config") {
            if (!value.empty() && !isPlainSitePath(value))
                throw UsageError("config must be a file of this site, such as tuning/hard.json; \"" + value +
                                 "\" is not");
            args.insert(args.end(), {"--config", value});
        } else if (name == "seed" || name == "skip-to") {
            args.insert(args.end(), {"--" + name, value});
            skipTo = skipTo || name == "skip-to";
        } else if (name == "analytics") {
            args.insert(args.end(), {"--analytics-url", value});
        } else if (name == "autoplay") {
            // The bare name is enough: a value after it is not read.
            args.push_back("--autoplay");
            autoplay = true;
        }
    }
    // Decided after the loop, since autoplay may follow skip-to in the address.
    if (skipTo && !autoplay) args.push_back("--autoplay");
    PageOptions page;
    try {
        page.options = parseOptions(args);
    } catch (const UsageError& e) {
        throw UsageError(inPageWords(e.what()));
    }
    page.playtest = page.options.autoplay || !page.options.config.empty();
    return page;
}

}  // namespace rs
