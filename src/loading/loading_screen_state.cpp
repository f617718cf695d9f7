/*
 * Starts discovery from the constructor. Its completion callback either replaces the route with
 * home or sets the failure flag. retry clears the flag and runs the same step again.
 */
#include "loading/loading_screen_state.h"

#include "backend/account_server.h"
#include "backend/provider_links.h"
#include "backend/server_discovery.h"
#include "platform/url_launcher.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/navigator.h"

LoadingScreenState::LoadingScreenState(QObject* parent) : QObject(parent) {
    startLoading();
}

void LoadingScreenState::startLoading() {
    logLine(QStringLiteral("进入loading页面 =============================="));
    discovery::probeCandidates(this, [this] {
        if (AppServices::accountServer().found)
            AppServices::navigator().replace(Navigator::kHomeRoute);
        else
            setLoadFailed(true);
    });
}

void LoadingScreenState::retry() {
    // The flag is cleared before starting, so the failure view hides while the new probe runs.
    setLoadFailed(false);
    startLoading();
}

void LoadingScreenState::contactUs() {
    AppServices::urlLauncher().openUrl(AppServices::providerLinks().contact);
}

void LoadingScreenState::setLoadFailed(bool failed) {
    // An unchanged value emits nothing, so a retry while not failed sends no signal.
    if (m_loadFailed == failed)
        return;
    m_loadFailed = failed;
    emit loadFailedChanged();
}
