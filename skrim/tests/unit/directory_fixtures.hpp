// Fixtures that more than one unit test program file stands on.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/temp_dir.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// A directory with a subdirectory "to", for moves from the one into the other.
class MoveBetweenDirectories : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directory(dir_ / "to"); }

    // 0, or the number of the move's error, as the tests' tables give it.
    int move(const std::string& from, const std::string& to) {
        std::optional<TrustedDir> here = TrustedDir::open(dir_, false);
        std::optional<TrustedDir> there = TrustedDir::open(dir_ / "to", false);
        EXPECT_TRUE(here && there);
        if (!here || !there) {
            return -1;
        }
        const Result<void> moved = move_without_replacing(*here, from, *there, to);
        return moved ? 0 : moved.error().number();
    }

    foundation::TempDir directory_ = foundation::TempDir::create();
    std::filesystem::path dir_ = directory_.path();
};

// A perch directory with an inbox, removed afterwards.
class PerchWithInbox : public ::testing::Test {
  protected:
    void SetUp() override {
        perch_dir_ = TrustedDir::open(perch_, false);
        ASSERT_TRUE(perch_dir_.has_value());
        inbox_dir_ = perch_dir_->open_child("inbox", true);
        ASSERT_TRUE(inbox_dir_.has_value());
    }

    foundation::TempDir directory_ = foundation::TempDir::create();
    std::filesystem::path perch_ = directory_.path();
    std::optional<TrustedDir> perch_dir_;
    std::optional<TrustedDir> inbox_dir_;
};

}  // namespace skrim
