#pragma once

namespace maktab {

class TFBureaux;
class TFData;
class TFLogin;

// Connects the main window's buttons, menus, case commands and closing to the
// windows that serve them. Commands whose windows do not exist stay disabled.
void wireMainWindow(TFBureaux &bureaux, TFData &data, TFLogin &login);

} // namespace maktab
