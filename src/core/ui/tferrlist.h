#pragma once

#include "base/inifile.h"
#include "base/interaction.h"
#include "core/session.h"

#include <QDialog>

#include <functional>

class QAction;
class QPrinter;
class QTextEdit;

namespace tabu::ui {

// The error list "Список ошибок при составлении отчета": a rich-text list that the caller
// fills (reports, imports, the mailing test), with
// - "Печать - F4": prints the list as the document "Error list"; the list stays open;
// - "Сохранить - F2": saves every line to a text file chosen in a save dialog and closes
//   the list (also when the list is empty or the dialog is cancelled; a file that cannot
//   be written is reported and the list stays open, so that the errors are not lost);
// - "Выход - Esc": closes.
// The same three are in the list's pop-up menu. With an INI file the list keeps its
// place on the screen.
class TFErrList : public QDialog {
    Q_OBJECT
public:
    // Returns the chosen file, or an empty text when cancelled.
    using SaveAsker = std::function<QString(QWidget *parent, const QString &presetPath)>;
    // Sets up the printer; false when cancelled.
    using PrintAsker = std::function<bool(QPrinter &printer, QWidget *parent)>;

    explicit TFErrList(Interaction &ui, QWidget *parent = nullptr, IniFile *ini = nullptr);
    // In the main program: the session's INI file keeps the place, and the save never
    // writes over the session's open databases or its INI file.
    TFErrList(Interaction &ui, const core::Session &session, QWidget *parent = nullptr);

    void setLines(const QStringList &lines);
    void addLine(const QString &line);
    // The list's lines as plain text.
    QStringList lines() const;
    // For rich formatting by the caller.
    QTextEdit *list() const { return list_; }

    // The file name the save dialog offers; without one, the program folder + the first
    // line + ".txt".
    void setSuggestedFileName(const QString &name) { suggested_ = name; }
    // The program folder (by default the folder of the executable).
    void setProgramFolder(const QString &folder) { programFolder_ = folder; }

    void setSaveAsker(SaveAsker asker) { saveAsker_ = std::move(asker); }
    void setPrintAsker(PrintAsker asker) { printAsker_ = std::move(asker); }

    QAction *printAction() const { return printAction_; }
    QAction *saveAction() const { return saveAction_; }
    QAction *exitAction() const { return exitAction_; }

    // The save dialog and the print dialog used unless replaced.
    static QString askSaveFile(QWidget *parent, const QString &presetPath);
    static bool askPrinter(QPrinter &printer, QWidget *parent);

public slots:
    // Returns whether the document was sent to the printer.
    bool print();
    void save();

private:
    QTextEdit *list_;
    QAction *printAction_, *saveAction_, *exitAction_;
    QString suggested_, programFolder_;
    QStringList protectedFiles_;
    SaveAsker saveAsker_;
    PrintAsker printAsker_;
    Interaction &ui_;
    bool started_ = false;   // a line was added (it may be empty)
};

} // namespace tabu::ui
