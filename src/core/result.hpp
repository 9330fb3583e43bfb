#pragma once

#include <string>
#include <utility>
#include <variant>

namespace dorvatak {

// A value or the text of what went wrong. The shell reports failures as texts (start-up
// diagnostics, page rejections), so the error side is always a string.
template <typename T>
class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    static Result failure(std::string text) { return Result(std::in_place_index<1>, std::move(text)); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& error() const { return std::get<1>(state_); }

private:
    template <std::size_t I, typename U>
    Result(std::in_place_index_t<I> tag, U&& v) : state_(tag, std::forward<U>(v)) {}
    std::variant<T, std::string> state_;
};

struct Unit {};

}  // namespace dorvatak
