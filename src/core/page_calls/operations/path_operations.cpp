/*
 * Answers the page's path calls: a handler decodes its arguments, hands them to the functions in
 * paths and resolves the invocation with the outcome. Decoding goes through take, and a handler
 * returns at once when that comes back empty, so nothing is computed from a bad argument. Besides
 * the arguments, resolving a well-known directory draws on the application and the package
 * configuration, and resolving a path list draws on the backend's current directory. The table
 * near the end ties call names to handlers, and registration passes it on together with the
 * operations' context.
 */
#include <vector>

#include "page_calls/arguments/arguments.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "paths/path_computations.hpp"
#include "paths/well_known_directories.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;

// "paths": an array of strings.
Result<std::vector<std::string>> path_list_argument(const Payload& payload, std::string_view command) {
    constexpr std::string_view key = "paths";
    auto member = dispatch::json_argument(payload, command, key);
    if (!member) return Result<std::vector<std::string>>::failure(member.error());
    const Json& value = *member.value();
    if (!value.is_array()) {
        return Result<std::vector<std::string>>::failure(
            dispatch::invalid_args_text(command, key, dispatch::type_mismatch_reason(value, "an array of strings")));
    }
    std::vector<std::string> parts;
    // The list is taken whole or not at all: the first element that is not a string ends the
    // decoding with its index, so ["a", 3] fails at index 1. An empty array passes and gives an
    // empty vector.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_string()) {
            return Result<std::vector<std::string>>::failure(
                dispatch::invalid_args_text(command, key,
                                            "invalid type: " + dispatch::describe_value(value[i]) + " at index " +
                                                std::to_string(i) + ", expected a string"));
        }
        parts.push_back(value[i].get<std::string>());
    }
    return parts;
}

// Built from the directory table itself, so the names offered in the error text follow the table
// when it changes.
std::string directory_names() {
    std::string names;
    for (const auto& directory : paths::well_known_directories()) {
        if (!names.empty()) names += ", ";
        names.append(directory.name);
    }
    return names;
}

// Answers with `compute` of the one path under "path".
template <typename Compute>
void on_path(Invocation& invocation, Compute compute) {
    const auto path = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "path"));
    if (!path) return;
    // The result type is left open, which lets is_absolute answer through the same helper as the
    // calls that give back a path.
    resolve(invocation, compute(*path));
}

void resolve_directory(Invocation& invocation, Application& app, OperationContext& context) {
    const auto& command = invocation.command;
    const auto name = take(invocation, dispatch::string_argument(invocation.payload, command, "directory"));
    if (!name) return;
    const auto below = take(invocation, dispatch::optional_string_argument(invocation.payload, command, "path"));
    if (!below) return;
    // An unknown name is a bad argument and gives invalid_args; a known one for which the
    // application reports no base directory gives not_found further down.
    const auto directory = paths::well_known_directory(*name);
    if (!directory) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(command, "directory",
                                                  "invalid value: " + dispatch::describe_value(Json(*name)) +
                                                      ", expected one of " + directory_names()));
    }
    auto base = app.user_directory(directory->base);
    if (!base) {
        return reject(invocation, FailureCode::not_found,
                      "this desktop has no " + std::string(directory->name) + " directory");
    }
    // Parts run from the outermost inwards. For an application-owned directory with base /b,
    // identifier com.example.app, below logs and path x.txt they are /b, com.example.app, logs and
    // x.txt; for a directory with another owner they are just /b and x.txt.
    std::vector<std::string> parts{*base};
    if (directory->owner == paths::WellKnownDirectory::Owner::application) {
        parts.emplace_back(context.config.package.bundle_identifier);
        if (!directory->below.empty()) parts.emplace_back(directory->below);
    }
    // The outer optional tells whether decoding succeeded, the inner one whether the page gave a
    // path; without one the directory itself is the answer.
    if (*below) parts.push_back(**below);
    resolve(invocation, paths::join(parts));
}

void resolve_paths(Invocation& invocation, Application&, OperationContext& context) {
    const auto parts = take(invocation, path_list_argument(invocation.payload, invocation.command));
    if (!parts) return;
    // The current directory serves as the base only if it is known and absolute. Otherwise the
    // root stands in, so the base handed to resolve is an absolute path in either case.
    const auto working_directory = context.backend.current_directory();
    resolve(invocation,
            paths::resolve(*parts, working_directory && paths::is_absolute(*working_directory) ? *working_directory
                                                                                               : std::string("/")));
}

void join(Invocation& invocation, Application&, OperationContext&) {
    const auto parts = take(invocation, path_list_argument(invocation.payload, invocation.command));
    if (!parts) return;
    resolve(invocation, paths::join(*parts));
}

void normalize(Invocation& invocation, Application&, OperationContext&) {
    on_path(invocation, [](const std::string& path) { return paths::normalize(path); });
}

void dirname(Invocation& invocation, Application&, OperationContext&) {
    on_path(invocation, [](const std::string& path) { return paths::dirname(path); });
}

void extname(Invocation& invocation, Application&, OperationContext&) {
    on_path(invocation, [](const std::string& path) { return paths::extname(path); });
}

void is_absolute(Invocation& invocation, Application&, OperationContext&) {
    on_path(invocation, [](const std::string& path) { return paths::is_absolute(path); });
}

void basename(Invocation& invocation, Application&, OperationContext&) {
    const auto& command = invocation.command;
    const auto path = take(invocation, dispatch::string_argument(invocation.payload, command, "path"));
    if (!path) return;
    const auto suffix = take(invocation, dispatch::optional_string_argument(invocation.payload, command, "ext"));
    if (!suffix) return;
    // A missing ext is passed on as an empty suffix.
    resolve(invocation, paths::basename(*path, suffix->value_or("")));
}

// clang-format off
constexpr bridge::GroupCallWith<OperationContext> path_calls[] = {
    {"path.resolve_directory", resolve_directory},
    {"path.resolve", resolve_paths},
    {"path.join", join},
    {"path.normalize", normalize},
    {"path.dirname", dirname},
    {"path.extname", extname},
    {"path.is_absolute", is_absolute},
    {"path.basename", basename},
};
// clang-format on

}  // namespace

void add_path_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(path_calls, context);
}

}  // namespace dorvatak::operations
