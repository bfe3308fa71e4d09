#pragma once

// Small pieces shared by the parameters, protocol and service-table windows.

#include "base/interaction.h"

#include <QDateEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

namespace tabu::ui::tfproto {

// Message boxes for what services say and ask: error, warning and information boxes,
// Yes/No questions with Russian buttons.
class BoxInteraction final : public Interaction {
public:
    explicit BoxInteraction(QWidget *parent) : parent_(parent) {}
    void message(Level level, const QString &text) override;
    bool confirm(const QString &question) override;
    std::optional<int> choose(const QString &question, const QStringList &options) override;

private:
    QPointer<QWidget> parent_;
};

// The text a failed operation shows: a UserError's own text, otherwise
// "Ошибка при " + operation + ":" + line break + the error.
QString failureText(const std::exception &e, const QString &operation);

// A date field that may be left empty: shows nothing then, and its calendar opens on
// the current month.
class OptionalDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);
    bool isEmpty() const { return date() == minimumDate(); }
    void clear() override;
    // "dd.MM.yyyy", empty for no date; a text that is not a date leaves the field empty.
    QString dateText() const;
    void setDateText(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

// Marks a window with the number of its help topic (F1).
void setHelpContext(QWidget *window, int context);

} // namespace tabu::ui::tfproto
