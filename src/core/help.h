#pragma once

#include <QString>

namespace tabu::core {

// The help of the main program: one HTML page per help context number
// ("<context>.html") and a table of contents ("index.html") in a help folder.
struct HelpPage {
    QString path;     // the page to open; empty when there is none
    QString message;  // what to tell the user when there is no page
};

// The help folder: "help" beside the program, else the installed share folder.
QString helpFolder(const QString &programFolder);

// Context 0: the table of contents; any other: that window's page. Messages:
// "Файл помощи не найден!" when the help folder is missing, "Топик не найден!" when
// the page is.
HelpPage findHelpPage(const QString &folder, int context);

} // namespace tabu::core
