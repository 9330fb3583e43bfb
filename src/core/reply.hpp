#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace dorvatak {

using Json = nlohmann::json;

// What the page sent as arguments: a JSON value (normally an object of named arguments)
// or raw bytes, when the page passed a Uint8Array or ArrayBuffer.
using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<Json, Bytes>;

// The value of a reply. Large text replies (a track as base64) travel as the text itself,
// so nothing has to build, escape or copy a JSON document of several megabytes; the page
// receives them as a JSON string all the same.
struct ReplyValue {
    std::variant<Json, std::string> value;

    static ReplyValue json(Json v) { return {std::move(v)}; }
    static ReplyValue text(std::string s) { return {std::move(s)}; }

    bool is_text() const { return value.index() == 1; }
    // The value as a JSON document; for a text reply, the JSON string of that text.
    std::string dump() const;
};

struct Reply {
    enum class Kind { resolved, rejected };
    Kind kind;
    ReplyValue value;

    static Reply resolved(ReplyValue v) { return {Kind::resolved, std::move(v)}; }
    static Reply rejected(std::string text) { return {Kind::rejected, ReplyValue::json(Json(std::move(text)))}; }
};

// Delivers the one reply of one invocation. It is move-only and spent by answering, so a
// second answer cannot compile into a second delivery; one dropped unanswered still
// answers, with `unanswered_text`, so that no page call waits forever.
class Responder {
public:
    using Deliver = std::function<void(Reply)>;

    Responder(Deliver deliver, std::string unanswered_text);
    Responder(Responder&& other) noexcept;
    Responder& operator=(Responder&& other) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void resolve(ReplyValue value) &&;
    void reject(std::string text) &&;
    bool answered() const { return !deliver_; }

private:
    void answer(Reply reply);
    Deliver deliver_;
    std::string unanswered_text_;
};

}  // namespace dorvatak
