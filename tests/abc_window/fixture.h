/*
 * Gives each test a data directory named after it, emptied of earlier runs, and a new presenter;
 * afterwards it closes the windows left open, waits for their threads and only then removes the
 * presenter, which a thread still running could need.
 */
#pragma once
// A headless presenter and a demonstration file of the test's own (tests run in parallel).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/demo/demo.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"

class DemoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(name);
        demo::set_path(name + "/Demo.tps");
        ui = rt::ui::headless::install();
    }
    void TearDown() override {
        for (auto& s : ui->windows()) rt::ui::headless::Driven(ui.get(), s->id).close();
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        rt::ui::set_presenter(nullptr);
    }
    std::shared_ptr<rt::ui::headless::Headless> ui;
};
