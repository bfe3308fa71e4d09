#pragma once

class QApplication;

namespace tabu::ui {

// Makes the program's windows Russian throughout: Qt's own texts (file and folder
// dialogs, context menus, standard buttons) from Qt's Russian translations, and dates,
// month and day names in the Russian locale. The application is named "Табулон", but
// window and message-box titles stay exactly the system's: nothing is appended to them.
// Returns false when Qt's translations could not be loaded (the program runs on with
// Qt's English texts).
bool prepareApplication(QApplication &app);

} // namespace tabu::ui
