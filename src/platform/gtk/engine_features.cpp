#include "platform/gtk/engine_features.hpp"

namespace dorvatak::gtk {

bool set_engine_feature(WebKitSettings* settings, const char* identifier, bool enabled) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) != 0) continue;
        webkit_settings_set_feature_enabled(settings, feature, enabled);
        found = true;
    }
    webkit_feature_list_unref(features);
    return found;
}

}  // namespace dorvatak::gtk
