/*
 * Adapts the asset server's answers to the scheme's response type, so a bundle's table can serve
 * the web view; the policy is read from the app context on each request.
 */
#include "gtk/app_server.hpp"

#include "main/app_context.hpp"
#include "main/asset_server.hpp"

namespace korvel::gtk {

SchemeServer app_server_for(const main::AssetTable& table) {
  return [&table](const std::string& uri) {
    main::AssetResponse a = main::serve_asset(table, main::app_context().config.csp, uri);
    SchemeResponse r;
    r.status = a.status;
    // An empty type would otherwise replace the text/html default with nothing.
    r.content_type = a.content_type.empty() ? "application/octet-stream" : a.content_type;
    r.body = std::move(a.body);
    if (!a.csp.empty()) r.headers.emplace_back("Content-Security-Policy", std::move(a.csp));
    return r;
  };
}

SchemeServer embedded_app_server() { return app_server_for(main::embedded_assets()); }

} // namespace korvel::gtk
