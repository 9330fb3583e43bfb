#pragma once

#include <string_view>
#include <vector>

#include "core/permissions/permission_kind.hpp"
#include "platform/permissions.hpp"

namespace dorvatak::permissions {

// The dialog's texts for a question about `kinds` asked by `origin`.
platform::PermissionQuestion question_for(std::string_view origin, const std::vector<Kind>& kinds);

}  // namespace dorvatak::permissions
