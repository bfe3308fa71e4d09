#pragma once

#include "core/ui/widgetinteraction.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace tabu::ui {

// The wait window: a small centred window without title-bar buttons that shows a message
// ("ЖДИТЕ !" unless the caller gives another) while the program works on the
// user-interface thread. It does not block: showNow() shows and paints it at once, and
// the caller destroys it when the work is done (or uses WaitScope).
class TFWait : public QWidget {
    Q_OBJECT
public:
    explicit TFWait(QWidget *parent = nullptr);
    explicit TFWait(const QString &message, QWidget *parent = nullptr);

    QString message() const;
    // Replaces the message (also the window's caption) and repaints when shown.
    void setMessage(const QString &message);

    // Shows the window centred over its parent (or the screen) and paints it now.
    void showNow();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *text_;
};

// Shows a wait window and the busy cursor for the lifetime of the object.
//     { WaitScope wait(QStringLiteral("Ждите! Идет выборка..."), this); load(); }
class WaitScope {
public:
    explicit WaitScope(const QString &message, QWidget *parent = nullptr);
    ~WaitScope();
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;

    TFWait *window() const { return window_.get(); }
    void setMessage(const QString &message) { window_->setMessage(message); }

private:
    BusyCursor busy_;
    std::unique_ptr<TFWait> window_;
};

// Places a window's centre over its parent window, or over the screen it is on.
void centreWindow(QWidget *window);

// Makes a window that the program just showed or changed visible at once, while the
// caller keeps the user-interface thread busy (user input is left for later).
void paintNow(QWidget *window);

} // namespace tabu::ui
