#pragma once

class BackendEvents;
class Connection;

// Shows what the backend client reports: an expired login leaves only the login page, a busy
// request the busy overlay, a failed one an error toast. Connected once, when the shell's
// services are made.
void connectBackendFeedback(BackendEvents& events);

// Tells the user when the connection's core ended on its own.
void connectConnectionFeedback(Connection& connection);
