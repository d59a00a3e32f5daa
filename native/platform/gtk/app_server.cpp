#include "gtk/app_server.hpp"

#include "main/asset_server.hpp"

namespace korvel::gtk {

SchemeServer embedded_app_server() {
  return [](const std::string& uri) {
    main::AssetResponse a = main::serve_app_request(uri);
    SchemeResponse r;
    r.status = a.status;
    r.content_type = a.content_type.empty() ? "application/octet-stream" : a.content_type;
    r.body = std::move(a.body);
    if (!a.csp.empty()) r.headers.emplace_back("Content-Security-Policy", std::move(a.csp));
    return r;
  };
}

} // namespace korvel::gtk
