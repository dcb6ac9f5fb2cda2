#pragma once

namespace maktab {

class TFBureaux;
class TFData;
class TFLogin;

// Connects the main window's synchronisation and data-source commands.
void wireSync(TFBureaux &bureaux, TFData &data, TFLogin &login);

} // namespace maktab
