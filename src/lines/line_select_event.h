#pragma once

// Fired on AppServices::eventBus() after a new line selection was stored. It carries nothing:
// receivers read the stored selection again.
struct LineSelectEvent {};
