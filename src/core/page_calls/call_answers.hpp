#pragma once

#include <optional>
#include <string>
#include <utility>

#include "failure_code.hpp"
#include "invocation.hpp"
#include "result.hpp"

namespace dorvatak::bridge {

// The one set every page call's handler decodes and answers with. A handler takes its
// arguments in the order of its signature and stops at the first that fails, so that the page
// learns of one problem at a time and nothing acts on half-decoded input:
//
//   const auto label = take(invocation, dispatch::string_argument(...));
//   if (!label) return;
//   ... act ...
//   resolve(invocation, nullptr);

inline void resolve(Invocation& invocation, Json value) {
    std::move(invocation.responder).resolve(ReplyValue::json(std::move(value)));
}

inline void resolve_text(Invocation& invocation, ReplyValue text) {
    std::move(invocation.responder).resolve(std::move(text));
}

inline void reject(Invocation& invocation, FailureCode code, std::string text) {
    std::move(invocation.responder).reject(code, std::move(text));
}

// The decoded value, or nothing after rejecting the invocation with the failure's text and
// `code`: an argument that does not decode unless the caller says otherwise.
template <typename T>
std::optional<T> take(Invocation& invocation, Result<T> result, FailureCode code = FailureCode::invalid_args) {
    if (!result) {
        reject(invocation, code, result.error());
        return std::nullopt;
    }
    return std::move(result).value();
}

}  // namespace dorvatak::bridge
