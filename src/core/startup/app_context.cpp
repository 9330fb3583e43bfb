/*
 * Builds the configuration first, because the admission table needs its application origin, and
 * stops at the first failure, passing that step's error on unchanged.
 */
#include "startup/app_context.hpp"

namespace dorvatak {

Result<AppContext> build_app_context() {
    auto config = config::build_app_config();
    if (!config) return Result<AppContext>::failure(config.error());
    auto admission = policy::build_admission_table(config.value().app_origin);
    if (!admission) return Result<AppContext>::failure(admission.error());
    return AppContext{std::move(config).value(), pages::embedded_page_set(), std::move(admission).value()};
}

}  // namespace dorvatak
