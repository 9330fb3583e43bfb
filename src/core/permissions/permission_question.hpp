#pragma once

#include <string_view>
#include <vector>

#include "desktop/permissions.hpp"
#include "permissions/permission_kind.hpp"

namespace dorvatak::permissions {

// The dialog's texts for a question about `kinds` asked by `origin`.
desktop::PermissionQuestion question_for(std::string_view origin, const std::vector<Kind>& kinds);

}  // namespace dorvatak::permissions
