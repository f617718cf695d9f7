#pragma once

class QNetworkRequest;

// Runs before every request of an HttpManager client: puts the stored login token into the
// request's own "token" header, so a token stored or removed takes effect from the next request.
class TokenHeader {
public:
    void onRequest(QNetworkRequest& request) const;
};
