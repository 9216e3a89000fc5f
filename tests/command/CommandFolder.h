// The fixture of the command's tests: a folder of its own for each test,
// removed after it, and the library's settings for a run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/kelvorin.h"
#include "tests/command/TestImages.h"

class CommandFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        startVips();
        char name[] = "/tmp/morvane-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> files() const { return filesIn(folder); }
    static std::vector<std::string> filesIn(const std::string& where) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(where)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

inline kelvorin_settings settingsOf(int light, int dark, int method) {
    kelvorin_settings s;
    kelvorin_settings_init(&s);
    s.light = light;
    s.dark = dark;
    s.method = method;
    return s;
}
