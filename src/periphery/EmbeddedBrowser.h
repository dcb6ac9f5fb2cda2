#pragma once

namespace maktab::periphery {

// Call before the application object exists: lets the embedded browser share
// the widgets' graphics context and, when run as root (where the browser's
// sandbox refuses to start), turns its sandbox off.
void prepareEmbeddedBrowser();

} // namespace maktab::periphery
