// Preloaded into the shell by bench/real_app.py to try the engine's levers on the same build:
// it changes what the shell asks of the web context as it is made, from the environment.
//   DORVATAK_BENCH_CACHE_MODEL = document-viewer | document-browser | web-browser
//   DORVATAK_BENCH_PREFETCH_DNS = a host name, resolved as the context is made (which starts
//   the engine's network process then, before the window and the view are built)
//   DORVATAK_BENCH_MEMORY_LIMIT_MB = the memory limit of the engine's memory-pressure settings
//   (its thresholds at the engine's defaults), for the web processes and the network process
//   DORVATAK_BENCH_USUAL_THROTTLING = 1: the shell's switch to the strong throttling of a hidden
//   page's timers is not carried out, so the engine's usual throttling holds however long the
//   window is hidden (what the shell did before it had that policy)
// A lever that measures well goes into src/platform/gtk/web_engine.cpp; this stays a tool.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

typedef WebKitWebContext* (*context_constructor)(WebKitWebsiteDataManager*);

static WebKitMemoryPressureSettings* memory_pressure_settings(void) {
    const char* limit = getenv("DORVATAK_BENCH_MEMORY_LIMIT_MB");
    if (!limit || !*limit) return NULL;
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, (guint)strtoul(limit, NULL, 10));
    return settings;
}

// The network process's settings must be in place before the first data manager is made.
// The engine's own processes are not to be preloaded: the shell's environment passes to them.
__attribute__((constructor)) static void prepare(void) {
    unsetenv("LD_PRELOAD");
    WebKitMemoryPressureSettings* settings = memory_pressure_settings();
    if (!settings) return;
    webkit_website_data_manager_set_memory_pressure_settings(settings);
    webkit_memory_pressure_settings_free(settings);
}

WebKitWebContext* webkit_web_context_new_with_website_data_manager(WebKitWebsiteDataManager* manager) {
    context_constructor real =
        (context_constructor)dlsym(RTLD_NEXT, "webkit_web_context_new_with_website_data_manager");
    WebKitMemoryPressureSettings* settings = memory_pressure_settings();
    WebKitWebContext* context = NULL;
    if (settings) {
        // A construct-only property: the context is made as the constructor makes it, with it.
        context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                  "memory-pressure-settings", settings, NULL));
        webkit_memory_pressure_settings_free(settings);
    } else {
        context = real(manager);
    }
    const char* model = getenv("DORVATAK_BENCH_CACHE_MODEL");
    if (model && strcmp(model, "document-viewer") == 0) {
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    } else if (model && strcmp(model, "document-browser") == 0) {
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    } else if (model && strcmp(model, "web-browser") == 0) {
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    }
    const char* host = getenv("DORVATAK_BENCH_PREFETCH_DNS");
    if (host && *host) webkit_web_context_prefetch_dns(context, host);
    return context;
}

typedef void (*feature_setter)(WebKitSettings*, WebKitFeature*, gboolean);

void webkit_settings_set_feature_enabled(WebKitSettings* settings, WebKitFeature* feature, gboolean enabled) {
    feature_setter real = (feature_setter)dlsym(RTLD_NEXT, "webkit_settings_set_feature_enabled");
    const char* usual = getenv("DORVATAK_BENCH_USUAL_THROTTLING");
    if (usual && strcmp(usual, "1") == 0 &&
        strcmp(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottlingAutoIncreases") == 0) {
        return;
    }
    real(settings, feature, enabled);
}
