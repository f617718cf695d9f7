#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Looks for secrets in log lines. A finding names the secret by its label and the line by its
// number, so a failing test does not print the secret again.
struct Secret {
    QString label;
    QString value;
    // A short value (a mail code, a port) counts only as a whole word, not inside a longer number.
    bool wholeWord = false;
};

[[nodiscard]] inline QStringList leakedSecrets(const QStringList& lines, const QList<Secret>& secrets) {
    QStringList findings;
    for (const Secret& secret : secrets) {
        // Nothing to look for (every line would "contain" an empty text).
        if (secret.value.isEmpty())
            continue;
        const QRegularExpression word(QStringLiteral("(?<![0-9A-Za-z])") +
                                      QRegularExpression::escape(secret.value) +
                                      QStringLiteral("(?![0-9A-Za-z])"));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const bool found =
                secret.wholeWord ? word.match(lines[i]).hasMatch() : lines[i].contains(secret.value);
            if (found)
                findings.append(QStringLiteral("%1 in line %2").arg(secret.label).arg(i + 1));
        }
    }
    return findings;
}
