#include "permissions/permission_broker.hpp"
#include "permissions/permission_question.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvatak::permissions {
namespace {

using desktop::PermissionChoice;

constexpr const char* app_origin = "https://app.example:8443";

// What became of one request: nothing yet, allowed or denied, and how often it was answered.
struct Outcome {
    std::optional<bool> allowed;
    int answers = 0;
};

class RecordingPending final : public desktop::PendingPermission {
public:
    explicit RecordingPending(std::shared_ptr<Outcome> outcome) : outcome_(std::move(outcome)) {}
    void allow() override { answer(true); }
    void deny() override { answer(false); }

private:
    void answer(bool allowed) {
        outcome_->allowed = allowed;
        ++outcome_->answers;
    }
    std::shared_ptr<Outcome> outcome_;
};

// The user: every question asked is kept open until the test answers it.
struct User {
    struct Question {
        std::string origin;
        std::vector<Kind> kinds;
        std::function<void(PermissionChoice)> answered;
    };
    std::vector<Question> questions;
    bool present = true;

    PermissionBroker::Ask ask() {
        return [this](const std::string& origin, const std::vector<Kind>& kinds,
                      std::function<void(PermissionChoice)> answered) {
            if (!present) return false;
            questions.push_back({origin, kinds, std::move(answered)});
            return true;
        };
    }
    void answer(std::size_t index, PermissionChoice choice) { questions.at(index).answered(choice); }
};

struct BrokerTest : ::testing::Test {
    Answers answers;
    int remembered = 0;
    User user;
    PermissionBroker broker{app_origin, answers, [this] { ++remembered; }};

    std::shared_ptr<Outcome> request(std::vector<Kind> kinds, std::string address = std::string(app_origin) + "/room/1",
                                     bool device_names = false) {
        auto outcome = std::make_shared<Outcome>();
        desktop::PermissionRequest request{std::move(address), std::move(kinds), device_names,
                                           std::make_unique<RecordingPending>(outcome)};
        broker.request(std::move(request), user.ask());
        return outcome;
    }
};

TEST_F(BrokerTest, OnlyTheApplicationsOriginIsEverAsked) {
    const char* others[] = {
        "https://other.example/",
        "https://app.example/",      // another port is another origin
        "http://app.example:8443/",  // and so is another scheme
        "dorvatak://localhost/",     // the embedded page
        "https://app.example:8443.evil.example/",
        "",
        "not an address",
    };
    for (const char* address : others) {
        const auto outcome = request({Kind::camera}, address);
        EXPECT_EQ(outcome->allowed, false) << address;
    }
    EXPECT_TRUE(user.questions.empty());
    EXPECT_EQ(remembered, 0);
}

TEST_F(BrokerTest, AnAnswerIsRememberedPerKind) {
    const auto first = request({Kind::camera, Kind::microphone});
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0].origin, app_origin);
    EXPECT_EQ(user.questions[0].kinds, (std::vector<Kind>{Kind::camera, Kind::microphone}));
    EXPECT_FALSE(first->allowed);
    user.answer(0, PermissionChoice::allow);
    EXPECT_EQ(first->allowed, true);
    EXPECT_EQ(first->answers, 1);
    EXPECT_EQ(remembered, 1);
    EXPECT_EQ(answers, (Answers{{Kind::camera, Answer::granted}, {Kind::microphone, Answer::granted}}));

    // Either alone, or both again, without a question.
    EXPECT_EQ(request({Kind::microphone})->allowed, true);
    EXPECT_EQ(request({Kind::camera, Kind::microphone})->allowed, true);
    // A kind never asked about is its own question, about that kind only.
    const auto location = request({Kind::geolocation});
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(user.questions[1].kinds, std::vector<Kind>{Kind::geolocation});
    user.answer(1, PermissionChoice::deny);
    EXPECT_EQ(location->allowed, false);
    EXPECT_EQ(request({Kind::geolocation})->allowed, false);
    EXPECT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(answers.at(Kind::geolocation), Answer::denied);
}

TEST_F(BrokerTest, ARefusedKindRefusesACombinedRequestWithoutAQuestion) {
    answers = {{Kind::camera, Answer::denied}};
    EXPECT_EQ(request({Kind::microphone, Kind::camera})->allowed, false);
    EXPECT_TRUE(user.questions.empty());
    // What is granted already is not asked again: only the missing kind is.
    answers = {{Kind::microphone, Answer::granted}};
    request({Kind::microphone, Kind::camera});
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0].kinds, std::vector<Kind>{Kind::camera});
}

TEST_F(BrokerTest, ADismissedDialogRefusesThisOnceAndAsksAgainLater) {
    const auto first = request({Kind::screen});
    const auto waiting = request({Kind::screen});
    user.answer(0, PermissionChoice::dismissed);
    EXPECT_EQ(first->allowed, false);
    EXPECT_EQ(waiting->allowed, false);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(remembered, 0);
    request({Kind::screen});
    EXPECT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(broker.open_questions(), 1u);
}

TEST_F(BrokerTest, AStormOfRequestsAsksOncePerKind) {
    std::vector<std::shared_ptr<Outcome>> storm;
    for (int i = 0; i < 200; ++i) storm.push_back(request({Kind::microphone}));
    for (int i = 0; i < 50; ++i) storm.push_back(request({Kind::camera, Kind::microphone}));
    // The camera-and-microphone requests share the microphone's open question; the camera
    // is asked once that one is answered.
    ASSERT_EQ(user.questions.size(), 1u);
    user.answer(0, PermissionChoice::allow);
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(user.questions[1].kinds, std::vector<Kind>{Kind::camera});
    for (int i = 0; i < 200; ++i) EXPECT_EQ(storm[i]->allowed, true);
    for (int i = 200; i < 250; ++i) EXPECT_FALSE(storm[i]->allowed);
    user.answer(1, PermissionChoice::deny);
    for (const auto& outcome : storm) {
        EXPECT_TRUE(outcome->allowed.has_value());
        EXPECT_EQ(outcome->answers, 1);
    }
    for (int i = 200; i < 250; ++i) EXPECT_EQ(storm[i]->allowed, false);
    EXPECT_EQ(broker.open_questions(), 0u);
    // A question about another kind does not wait for one that is open.
    request({Kind::clipboard});
    request({Kind::screen});
    EXPECT_EQ(user.questions.size(), 4u);
}

TEST_F(BrokerTest, DeviceNamesFollowWhatWasGrantedAndAreNeverAsked) {
    EXPECT_EQ(request({}, std::string(app_origin) + "/", true)->allowed, false);
    answers = {{Kind::microphone, Answer::granted}};
    EXPECT_EQ(request({}, std::string(app_origin) + "/", true)->allowed, true);
    EXPECT_EQ(request({}, "https://other.example/", true)->allowed, false);
    answers = {{Kind::camera, Answer::denied}};
    EXPECT_EQ(request({}, std::string(app_origin) + "/", true)->allowed, false);
    EXPECT_TRUE(user.questions.empty());
}

TEST_F(BrokerTest, WithNobodyToAskTheRequestIsRefusedAndNothingRemembered) {
    user.present = false;
    EXPECT_EQ(request({Kind::camera})->allowed, false);
    EXPECT_EQ(request({})->allowed, false);  // a request for nothing at all
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(broker.open_questions(), 0u);
}

TEST(PermissionQuestion, NamesTheOriginAndEveryKindAsked) {
    const auto question = question_for(app_origin, {Kind::camera, Kind::microphone});
    EXPECT_EQ(question.message, "https://app.example:8443 izin istiyor: kamera, mikrofon");
    EXPECT_EQ(question.allow_label, "izin ver");
    EXPECT_EQ(question.deny_label, "reddet");
    // A stray Enter refuses.
    EXPECT_EQ(question.focused, desktop::PermissionChoice::deny);
    EXPECT_FALSE(question.title.empty());
    for (const Kind kind : all_kinds) {
        EXPECT_EQ(kind_for_key(key_of(kind)), kind);
        EXPECT_NE(question_for(app_origin, {kind}).message.find(spoken_name(kind)), std::string::npos);
    }
    EXPECT_EQ(kind_for_key("Camera"), std::nullopt);
}

}  // namespace
}  // namespace dorvatak::permissions
