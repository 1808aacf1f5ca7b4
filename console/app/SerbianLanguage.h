#pragma once
// The console speaks Serbian Latin: Qt's own texts that a user meets (the edit fields' context
// menus, the print preview and the print dialog, file dialogs, wizard and dialog buttons) come
// from the console's own translation, compiled into the program, and Qt's numbers and dates
// take the forms of Serbia, in the file dialogs' lists too.

class QCoreApplication;

namespace korvel::console {

// Installs the translation into the application, makes Serbian Latin the default locale and
// has every file dialog list sizes, types and dates in it. False, with Qt's English texts left,
// when the translation could not be loaded.
bool InstallSerbianLanguage(QCoreApplication &app);

} // namespace korvel::console
