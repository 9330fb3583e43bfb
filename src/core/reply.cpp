/*
 * Renders replies as text or JSON and sees that an invocation is answered no more than once. A
 * filled deliver_ means an answer is still owed: moving passes that duty on, answering ends it,
 * and destroying or overwriting the holder meets it with a rejection.
 */
#include "reply.hpp"

namespace dorvatak {

std::string TextParts::join() const {
    std::string text(length, '\0');
    if (length > 0) write_part(0, std::span<char>(text.data(), text.size()));
    return text;
}

std::size_t ReplyValue::text_length() const {
    if (const auto* text = std::get_if<std::string>(&value)) return text->size();
    if (const auto* parts = std::get_if<TextParts>(&value)) return parts->length;
    return 0;
}

std::string ReplyValue::text() const {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* parts = std::get_if<TextParts>(&value)) return parts->join();
    return {};
}

std::string ReplyValue::dump() const {
    if (is_text()) return Json(text()).dump();
    // Bytes that are not valid UTF-8 come out as the replacement character instead of raising an
    // exception.
    return std::get<Json>(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Responder::Responder(Deliver deliver, std::string unanswered_text)
    : deliver_(std::move(deliver)), unanswered_text_(std::move(unanswered_text)) {}

// A moved-from std::function may still hold its target, so exchange empties it; otherwise the
// source's destructor could answer too.
Responder::Responder(Responder&& other) noexcept
    : deliver_(std::exchange(other.deliver_, nullptr)), unanswered_text_(std::move(other.unanswered_text_)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
    // Without this test, assigning a responder to itself would reject its pending call.
    if (this != &other) {
        if (deliver_) answer(Reply::rejected(FailureCode::failed, unanswered_text_));
        deliver_ = std::exchange(other.deliver_, nullptr);
        unanswered_text_ = std::move(other.unanswered_text_);
    }
    return *this;
}

Responder::~Responder() {
    if (deliver_) answer(Reply::rejected(FailureCode::failed, unanswered_text_));
}

void Responder::resolve(ReplyValue value) && { answer(Reply::resolved(std::move(value))); }

void Responder::reject(FailureCode code, std::string text) && { answer(Reply::rejected(code, std::move(text))); }

void Responder::answer(Reply reply) {
    // Emptied before the call, so answered() is already true while the delivery runs.
    auto deliver = std::exchange(deliver_, nullptr);
    if (deliver) deliver(std::move(reply));
}

}  // namespace dorvatak
