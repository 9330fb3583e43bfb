/*
 * Turns WebKit's permission-request signal into a request for the core. read_request sorts the
 * request by its type and fills in what is asked for, the handler adds the page's address, and an
 * EngineRequest travels along as the means to answer. The core may answer after the handler has
 * returned. A request dropped without an answer is denied.
 */
#include "platform/gtk/permission_requests.hpp"

#include <memory>
#include <utility>

namespace dorvatak::gtk {

namespace {

using permissions::Kind;

// The engine's request, held until the core answers it.
class EngineRequest final : public desktop::PendingPermission {
public:
    // Takes a reference of its own, because the answer may come after the signal's emission is
    // over.
    explicit EngineRequest(WebKitPermissionRequest* request)
        : request_(GObjectPtr<WebKitPermissionRequest>::retain(request)) {}
    // Denies whatever is still open, so the page is never left waiting. After an answer request_
    // is empty and this does nothing.
    ~EngineRequest() override { deny(); }

    // Letting go of the request after the first answer makes later calls to allow or deny do
    // nothing, so the first answer stands.
    void allow() override {
        if (request_) webkit_permission_request_allow(request_.get());
        request_.reset();
    }
    void deny() override {
        if (request_) webkit_permission_request_deny(request_.get());
        request_.reset();
    }

private:
    GObjectPtr<WebKitPermissionRequest> request_;
};

// What the request asks for; false for requests that are not the core's to answer.
bool read_request(WebKitPermissionRequest* request, desktop::PermissionRequest& read) {
    // One media request can ask for several devices, so these are separate checks: a video call
    // yields camera and microphone in a single question.
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media)) read.kinds.push_back(Kind::screen);
        if (webkit_user_media_permission_is_for_video_device(media)) read.kinds.push_back(Kind::camera);
        if (webkit_user_media_permission_is_for_audio_device(media)) read.kinds.push_back(Kind::microphone);
        return true;
    }
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        // Listing devices is no Kind of its own; the flag alone carries it, and kinds stays empty.
        read.device_names = true;
        return true;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        read.kinds.push_back(Kind::geolocation);
        return true;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        read.kinds.push_back(Kind::clipboard);
        return true;
    }
    // Notification requests, among others, end here, with read left untouched.
    return false;
}

}  // namespace

PermissionRequests::PermissionRequests(WebKitWebView* view, desktop::Application& app, desktop::ShellEvents& events)
    : app_(app), events_(events) {
    signals_.emplace_back(view, "permission-request", &PermissionRequests::on_permission_request, this);
}

gboolean PermissionRequests::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                                   gpointer data) {
    auto* self = static_cast<PermissionRequests*>(data);
    desktop::PermissionRequest read;
    // FALSE passes the request on to other handlers of the signal and then to WebKit's default.
    if (!read_request(request, read)) return FALSE;
    // WebKit gives null when the view has no address yet; the core gets an empty string then.
    const char* uri = webkit_web_view_get_uri(view);
    read.document_address = uri ? uri : "";
    // From here on read owns the answer, and destroying it denies the request.
    read.pending = std::make_unique<EngineRequest>(request);
    self->events_.permission_requested(self->app_, std::move(read));
    // TRUE claims the request even if no answer has been given yet; FALSE would let WebKit deny it
    // by default.
    return TRUE;
}

}  // namespace dorvatak::gtk
