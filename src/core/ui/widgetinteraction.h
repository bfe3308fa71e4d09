#pragma once

#include "base/interaction.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tabu::ui {

// Messages and questions of the services shown as message boxes over a window, with
// Russian button texts.
class WidgetInteraction : public Interaction {
public:
    explicit WidgetInteraction(QWidget *parent = nullptr) : parent_(parent) {}
    void message(Level level, const QString &text) override;
    bool confirm(const QString &question) override;
    std::optional<int> choose(const QString &question, const QStringList &options) override;

private:
    QPointer<QWidget> parent_;
};

// Runs a window's action; an error of the database or of the input is shown instead of
// escaping into the event loop. True when the action finished.
bool guarded(Interaction &ui, const std::function<void()> &action);

} // namespace tabu::ui
