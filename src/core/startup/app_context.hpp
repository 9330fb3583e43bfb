#pragma once

#include "config/app_config.hpp"
#include "pages/page_set.hpp"
#include "policy/admission.hpp"

namespace dorvatak {

// What the application is built from: the configuration, the embedded pages and the access
// policy. Built once, on a worker thread, then only read.
struct AppContext {
    config::AppConfig config;
    pages::PageSet pages;
    policy::AdmissionTable admission;
};

Result<AppContext> build_app_context();

}  // namespace dorvatak
