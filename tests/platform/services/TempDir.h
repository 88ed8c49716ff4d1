/*
 * Gives a test its own scratch directory for the lifetime of a TempDir object, and reads and
 * writes whole files byte for byte.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rs::test {

// A fresh directory for one test, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // There is a current test only while one runs, so a TempDir cannot be a global: the
        // pointer would be null here.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("ringsmith-test-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Process ids come round again, so leftovers under the same name go first.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

inline std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace rs::test
