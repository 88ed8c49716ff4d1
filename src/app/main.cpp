/*
 * Parses the arguments, then prints the help, runs headless or opens the window, and turns
 * exceptions into exit statuses.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "app/WindowLoop.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const rs::Options o = rs::parseOptions(args);
        if (o.help) {
            std::fputs(rs::usageText().c_str(), stdout);
            return 0;
        }
        if (o.headless) return rs::runHeadless(o);
        return rs::runWindow(o);
    } catch (const rs::UsageError& e) {
        // UsageError is itself a std::exception, so its handler has to come first to keep status 2
        // apart from 1.
        std::fprintf(stderr, "ringsmith: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ringsmith: fatal: %s\n", e.what());
        return 1;
    }
}
