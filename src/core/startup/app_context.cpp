#include "core/startup/app_context.hpp"

namespace dorvatak {

Result<AppContext> build_app_context() {
    auto config = config::build_app_config();
    if (!config) return Result<AppContext>::failure(config.error());
    return AppContext{std::move(config).value(), pages::embedded_page_set()};
}

}  // namespace dorvatak
