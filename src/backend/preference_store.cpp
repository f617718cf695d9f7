#include "backend/preference_store.h"

#include "backend/preference_keys.h"
#include "platform/secret_store.h"
#include "shell/app_services.h"

#include <QSettings>

namespace {
// One store per process: QSettings keeps written values in memory and saves them later, so a
// write is visible to every later read at once. Native format: an INI file under
// XDG_CONFIG_HOME on Linux, the registry on Windows; the same place as a default QSettings of
// the program.
QSettings& preferences() {
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Nimbrel"),
                              QStringLiteral("NimbrelVPN"));
    return settings;
}

// The login token is a secret: it lives in the OS credential store, never in the preference file.
bool isSecret(const QString& key) {
    return key == preference_key::token;
}
} // namespace

std::optional<QString> PreferenceStore::read(const QString& key) {
    if (isSecret(key))
        return AppServices::secretStore().value(key);
    const QVariant value = preferences().value(key);
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

void PreferenceStore::write(const QString& key, const QString& value) {
    if (isSecret(key))
        AppServices::secretStore().setValue(key, value);
    else
        preferences().setValue(key, value);
}

void PreferenceStore::remove(const QString& key) {
    if (isSecret(key))
        AppServices::secretStore().remove(key);
    else
        preferences().remove(key);
}
