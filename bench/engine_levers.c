// Preloaded into the shell by bench/real_app.py to try the engine's levers on the same build:
// it changes what the shell asks of the web context as it is made, from the environment.
//   DORVATAK_BENCH_CACHE_MODEL = document-viewer | document-browser | web-browser
// A lever that measures well goes into src/platform/gtk/web_engine.cpp; this stays a tool.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

typedef WebKitWebContext* (*context_constructor)(WebKitWebsiteDataManager*);

WebKitWebContext* webkit_web_context_new_with_website_data_manager(WebKitWebsiteDataManager* manager) {
    context_constructor real = (context_constructor)dlsym(RTLD_NEXT, "webkit_web_context_new_with_website_data_manager");
    WebKitWebContext* context = real(manager);
    const char* model = getenv("DORVATAK_BENCH_CACHE_MODEL");
    if (model && strcmp(model, "document-viewer") == 0) {
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    } else if (model && strcmp(model, "document-browser") == 0) {
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    } else if (model && strcmp(model, "web-browser") == 0) {
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    }
    return context;
}
