/*
 * Switches one engine feature by walking the engine's full feature list and comparing identifiers,
 * exact in letter case.
 */
#include "platform/gtk/engine_features.hpp"

#include <memory>

namespace dorvatak::gtk {

bool set_engine_feature(WebKitSettings* settings, const char* identifier, bool enabled) {
    const std::unique_ptr<WebKitFeatureList, decltype(&webkit_feature_list_unref)> features(
        webkit_settings_get_all_features(), &webkit_feature_list_unref);
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) != 0) continue;
        // The feature belongs to the list, so it is used here before features goes out of scope.
        webkit_settings_set_feature_enabled(settings, feature, enabled);
        return true;
    }
    return false;
}

}  // namespace dorvatak::gtk
