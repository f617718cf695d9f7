/*
 * Declares one registration function per request area. Each one adds handlers to the given library
 * server, and those handlers hold a reference to the AccountServer, so it must outlive the server.
 */
#pragma once

#include "services/account_server.h"

#include <httplib.h>

namespace nimbrel::server {

// Each area registers its requests below "/ssr".
void addAccountRoutes(httplib::Server& http, AccountServer& server);
void addLineRoutes(httplib::Server& http, AccountServer& server);
void addOrderRoutes(httplib::Server& http, AccountServer& server);
void addInfoRoutes(httplib::Server& http, AccountServer& server);
void addAdminRoutes(httplib::Server& http, AccountServer& server);

} // namespace nimbrel::server
