#pragma once
// Each test works in a data folder of its own with this thread's data layer, and records every
// message box (an unexpected one fails the test).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "data/tags/tag_user.h"
#include "platform/rt/error.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"

class TagsTest : public ::testing::Test {
protected:
    std::filesystem::path home;
    std::mutex m;
    std::vector<rt::MessageRequest> shown;
    int expected_messages = 0;

    void SetUp() override {
        home = std::filesystem::current_path();
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        auto dir = home / (std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        rt::set_message_handler([this](const rt::MessageRequest& r) {
            std::lock_guard lk(m);
            shown.push_back(r);
            return r.default_button ? r.default_button : rt::Button::Ok;
        });
        ST::SETTAGSTATION("");
        USRTAG_(0);  // the tag user taken afresh, as a new process would
        data::DataLayerInit();
    }
    void TearDown() override {
        data::DataLayerKill();
        rt::set_message_handler(nullptr);
        std::filesystem::current_path(home);
        std::lock_guard lk(m);
        EXPECT_EQ(static_cast<int>(shown.size()), expected_messages);
        for (size_t i = static_cast<size_t>(expected_messages); i < shown.size(); ++i)
            ADD_FAILURE() << "unexpected message: " << shown[i].caption << ": " << shown[i].text;
    }

    // Runs f on a thread of its own (with its own data layer) and waits for it.
    template <class F>
    void on_thread(F f) {
        int t = rt::START(f);
        ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    }

    // Another thread holds the whole-file LOCK of TAGFILE_ while this object lives.
    class LockedElsewhere {
    public:
        LockedElsewhere() {
            thread_ = rt::START([this] {
                RELATE_TAGFILE_->Open();
                rt::file::LOCK(TAGFILE_, 1);
                stage_ = 1;
                while (stage_ != 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                RELATE_TAGFILE_->Close();
            });
            while (stage_ != 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ~LockedElsewhere() {
            stage_ = 2;
            rt::wait_thread(thread_, std::chrono::seconds(30));
        }

    private:
        std::atomic<int> stage_{0};
        int thread_ = 0;
    };

    // The pointer list in walking order.
    static std::vector<int32_t> walk(int32_t list) {
        std::vector<int32_t> out;
        RELATE_TAGFILE_->Open();
        for (int32_t p = FSTTAG_(list); p; p = NXTTAG_(list)) out.push_back(p);
        RELATE_TAGFILE_->Close();
        return out;
    }
    static std::vector<int32_t> walk_back(int32_t list) {
        std::vector<int32_t> out;
        RELATE_TAGFILE_->Open();
        for (int32_t p = LSTTAG_(list); p; p = PRVTAG_(list)) out.push_back(p);
        RELATE_TAGFILE_->Close();
        return out;
    }
    static std::vector<std::string> walk_pos(int32_t list) {
        std::vector<std::string> out;
        RELATE_TAGFILEPOS_->Open();
        for (std::string p = FSTTAGPOS_(list); !p.empty(); p = NXTTAGPOS_(list)) out.push_back(p);
        RELATE_TAGFILEPOS_->Close();
        return out;
    }
    // Adds a tag of another user directly to the file.
    static void foreign_tag(int32_t user, int16_t list, int32_t ptr) {
        RELATE_TAGFILE_->Open();
        TF_ = TagFileRecord{user, list, ptr, ""};
        EXPECT_EQ(ACCESS_TAGFILE_->Insert(), abc::Level::Benign);
        RELATE_TAGFILE_->Close();
    }
};
