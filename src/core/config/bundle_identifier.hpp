#pragma once

#include <string_view>

namespace dorvatak::config {

// The application's reverse-DNS name: its desktop entry, its window class, its directories
// and the place where its copies meet. Kept apart so that the small front program can name
// the rendezvous without the rest of the configuration.
inline constexpr std::string_view bundle_identifier = "com.dorvatak.app";

}  // namespace dorvatak::config
