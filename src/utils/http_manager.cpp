/*
 * The account server client: one shared instance whose base URL comes from GlobalConfig::api, with
 * get() handing its arguments on to _requstHttp.
 */
#include "utils/http_manager.h"

#include "utils/global_config.h"

// The base URL is read once, at construction; a later change to GlobalConfig::api reaches only
// instances made afterwards.
HttpManager::HttpManager() : m_baseUrl(GlobalConfig::api) {
}

HttpManager::~HttpManager() = default;

HttpManager& HttpManager::getInstance() {
    // Made on the first call and kept in a function-local static; every call returns that same
    // object.
    static auto* instance = new HttpManager();
    return *instance;
}

void HttpManager::get(QObject* context, const QString& path, const QVariantMap& params,
                      SuccessCallback onSuccess, FailureCallback onFailure) {
    // The arguments are passed on in _requstHttp's order: callback before params.
    _requstHttp(context, path, std::move(onSuccess), params, std::move(onFailure));
}

void HttpManager::login(QObject*, const QString&, const QString&, AccountCallback) {
}
void HttpManager::registerUser(QObject*, const QString&, const QString&, const QString&, const QString&,
                               AccountCallback) {
}
void HttpManager::sentMail(QObject*, const QString&, AccountCallback) {
}
void HttpManager::recoverPassword(QObject*, const QString&, const QString&, AccountCallback) {
}

void HttpManager::_requstHttp(QObject*, const QString&, SuccessCallback, const QVariantMap&,
                              FailureCallback) {
}
