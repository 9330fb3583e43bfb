#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "failure_code.hpp"

namespace dorvatak {

using Json = nlohmann::json;

// What the page sent as arguments: a JSON value (normally an object of named arguments)
// or raw bytes, when the page passed a Uint8Array or ArrayBuffer.
using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<Json, Bytes>;

// A text that writes itself part by part into storage the transport provides, so that a
// track goes from the executable's read-only data to the page's process without a string of
// megabytes in between. `write_part(offset, out)` fills `out` with the characters from
// `offset` on; `offset` is a multiple of `unit`, and so is `out.size()` unless the part runs
// to the end of the text. Parts may be written on another thread than the one that made the
// reply, so `write_part` reads nothing that changes.
struct TextParts {
    std::size_t length = 0;
    std::size_t unit = 1;
    std::function<void(std::size_t offset, std::span<char> out)> write_part;

    // The whole text in one string of exactly its length.
    std::string join() const;
};

// The value of a reply. Large text replies (a track as base64) travel as the text itself,
// so nothing has to build, escape or copy a JSON document of several megabytes; the page
// receives them as a JSON string all the same.
struct ReplyValue {
    std::variant<Json, std::string, TextParts> value;

    static ReplyValue json(Json v) { return {std::move(v)}; }
    static ReplyValue text(std::string s) { return {std::move(s)}; }
    static ReplyValue text(TextParts parts) { return {std::move(parts)}; }

    bool is_text() const { return value.index() != 0; }
    // The characters of a text reply.
    std::size_t text_length() const;
    // The text of a text reply in one piece.
    std::string text() const;
    // The value as a JSON document; for a text reply, the JSON string of that text.
    std::string dump() const;
};

// A rejection's value is its text, the JSON string the page's promise is rejected with; its
// code says what the text means and stays in the shell (the page kit reads the same code from
// the text's form).
struct Reply {
    enum class Kind { resolved, rejected };
    Kind kind;
    ReplyValue value;
    FailureCode code = FailureCode::failed;  // of a rejection

    static Reply resolved(ReplyValue v) { return {Kind::resolved, std::move(v)}; }
    static Reply rejected(FailureCode code, std::string text) {
        return {Kind::rejected, ReplyValue::json(Json(std::move(text))), code};
    }
};

// Delivers the one reply of one invocation. It is move-only and spent by answering, so a
// second answer cannot compile into a second delivery; one dropped unanswered still
// answers, with `unanswered_text` (a `failed` rejection), so that no page call waits forever.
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
    void reject(FailureCode code, std::string text) &&;
    bool answered() const { return !deliver_; }

private:
    void answer(Reply reply);
    Deliver deliver_;
    std::string unanswered_text_;
};

}  // namespace dorvatak
