/*
 * Registers the requests that report settings and the shared site list, plus the site pictures
 * those entries point to. The version and picture requests need no token; the price and site
 * requests do.
 */
#include "http/route_helpers.h"
#include "http/routes.h"
#include "web/shared_sites.h"

namespace nimbrel::server {

void addInfoRoutes(httplib::Server& http, AccountServer& server) {
    // The client's reachability probe; it only looks at the HTTP status.
    http.Get("/ssr/app/version", [&server](const httplib::Request&, httplib::Response& response) {
        // Sends only the version string, since the probe needs nothing beyond the 200 status.
        sendOutcome(response, success(server.settings().version.windowsVersion));
    });
    http.Get("/ssr/windows/version", [&server](const httplib::Request&, httplib::Response& response) {
        const VersionInfo& version = server.settings().version;
        sendOutcome(response, success({{"windowsVersion", version.windowsVersion},
                                       {"windowsContent", version.windowsContent},
                                       {"website", version.website},
                                       {"contact", version.contact}}));
    });
    http.Get(
        "/ssr/app/payMoneyDetail", [&server](const httplib::Request& request, httplib::Response& response) {
            // The account id is unused here; the token only gates access to the prices.
            sendForAccount(server.accounts(), request, response, [&server](std::int64_t) {
                const CardPrices& prices = server.settings().prices;
                return success({{"month", prices.month}, {"quarter", prices.quarter}, {"year", prices.year}});
            });
        });
    http.Get("/ssr/website/webList", [&server](const httplib::Request& request, httplib::Response& response) {
        sendForAccount(server.accounts(), request, response, [&server](std::int64_t) {
            nlohmann::json sites = nlohmann::json::array();
            // Each imageUrl is an absolute address built from publicBaseUrl and the picture route
            // below. For example, a site whose pictureName is "a.png" gets publicBaseUrl followed
            // by "/ssr/images/sites/a.png".
            for (const SharedSite& site : sharedSites()) {
                sites.push_back({{"name", site.name},
                                 {"url", site.url},
                                 {"imageUrl", server.settings().publicBaseUrl + "/ssr/images/sites/" +
                                                  std::string(site.pictureName)}});
            }
            return success(std::move(sites));
        });
    });
    // Pictures load without a token, as any image address does.
    http.Get("/ssr/images/sites/([^/]+)", [](const httplib::Request& request, httplib::Response& response) {
        // The pattern matches exactly one path segment; an unknown name gets a 404 with an empty
        // body.
        const auto picture = sharedSitePicture(request.matches[1].str());
        if (!picture) {
            response.status = 404;
            return;
        }
        // 86400 seconds lets clients cache a picture for one day.
        response.set_header("Cache-Control", "max-age=86400");
        response.set_content(*picture, "image/png");
    });
}

} // namespace nimbrel::server
