#include "loading/loading_screen_state.h"

#include "app/app_services.h"
#include "app/log.h"
#include "app/navigator.h"
#include "platform/url_launcher.h"
#include "utils/global_config.h"
#include "utils/server_discovery.h"

LoadingScreenState::LoadingScreenState(QObject* parent) : QObject(parent) {
    _startLoading();
}

void LoadingScreenState::_startLoading() {
    logLine(QStringLiteral("进入loading页面 =============================="));
    discovery::pingHm(this, [this] {
        if (discovery::isConnected)
            AppServices::navigator().replace(Navigator::kHomeRoute);
        else
            setLoadFailed(true);
    });
}

void LoadingScreenState::retry() {
    setLoadFailed(false);
    _startLoading();
}

void LoadingScreenState::contactUs() {
    AppServices::urlLauncher().openUrl(GlobalConfig::contact);
}

void LoadingScreenState::setLoadFailed(bool failed) {
    if (m_loadFailed == failed)
        return;
    m_loadFailed = failed;
    emit loadFailedChanged();
}
