#pragma once

#include "base/interaction.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tabu::ui {

// The one way windows talk to the user: messages and questions of the services as
// message boxes with the system's own titles and Russian buttons. Every box opens over
// the window the user is looking at (the modal dialog in front, else the active window,
// else the window given here), and stays on top when that window does, so that a box
// of an always-on-top dialog is never hidden behind it.
class WidgetInteraction : public Interaction {
public:
    explicit WidgetInteraction(QWidget *fallback = nullptr) : fallback_(fallback) {}
    void message(Level level, const QString &text) override;
    bool confirm(const QString &question) override;
    std::optional<int> choose(const QString &question, const QStringList &options) override;

    // The window a box opens over now.
    QWidget *front() const;

private:
    QPointer<QWidget> fallback_;
};

// The window in front: the modal dialog on top, else the active window, else the
// visible always-on-top window, else `fallback`.
QWidget *frontWindow(QWidget *fallback = nullptr);

// Runs a window's action. A failure is shown by its failureText for `operation`
// ("сохранении параметров") instead of escaping into the event loop. True when the
// action finished.
bool guarded(Interaction &ui, const QString &operation, const std::function<void()> &action);

// The wait cursor for the lifetime of the object, around work that may keep the
// user-interface thread busy (a database held by another program makes it wait).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Takes the wait cursor away while the user is asked something in the middle of busy
// work, and puts it back afterwards.
class CursorPause {
public:
    CursorPause();
    ~CursorPause();
    CursorPause(const CursorPause &) = delete;
    CursorPause &operator=(const CursorPause &) = delete;

private:
    int depth_ = 0;
};

// Opens a file in the desktop's program for it; says so when there is none (the desktop
// names no program for the type, or the opening fails). True when it was handed over.
bool openWithDesktop(Interaction &ui, const QString &path);

} // namespace tabu::ui
